#pragma once

#include "guide/measurement_table.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace harnvik {

// What the fields' texts alone do not say about the board under repair: its reference, where each
// reading came from, and what the last saved report held. The window keeps one; the meter writes
// into it and the report reads it.
class BoardRecord {
public:
    using FieldText = std::function<std::u16string(const MeasurementPoint&)>;

    const std::u16string& reference() const { return reference_; }
    // Held to the limits of guide/limits.h: a longer text is cut between characters.
    void setReference(std::u16string reference);

    // The meter's model as sigrok-cli named it ("Agilent Technologies 34405A"), or empty for a
    // reading that was typed.
    const std::string& meterOf(const MeasurementPoint& point) const { return meters_[point.index()]; }
    void setTyped(const MeasurementPoint& point) { meters_[point.index()].clear(); }
    void setCaptured(const MeasurementPoint& point, std::string meterModel);

    // The fields' texts as a report has just saved them.
    void markSaved(const FieldText& fieldText);
    // How many fields hold another text than the last saved report (than empty, when none was saved).
    int unsavedCount(const FieldText& fieldText) const;

    // For the next board: no reference, every reading typed, nothing saved.
    void clear();

private:
    std::u16string reference_;
    std::array<std::string, measurementPoints.size()> meters_{};
    std::array<std::u16string, measurementPoints.size()> saved_{};
};

inline constexpr std::string_view typedSource = "typed";
// The source of a reading captured from the practice meter, which measured nothing.
inline constexpr std::string_view practiceMeterSource = "practice meter";

// "typed" for a typed reading, the meter's model for a captured one, nothing for a blank field.
std::string_view sourceInWords(std::u16string_view reading, std::string_view meterModel);

} // namespace harnvik
