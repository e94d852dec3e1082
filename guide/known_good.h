#pragma once

#include "guide/kind_reading.h"
#include "guide/measurement_table.h"
#include "guide/reading_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik {

// A board known to be good, as its saved report keeps it: per pin and kind the text as kept, empty
// for none.
struct KnownGoodBoard {
    std::u16string reference;
    std::u16string fileName; // names a board saved without a reference
    std::int64_t savedAtMs = 0;
    std::array<std::array<std::u16string, readingKinds.size()>, measurementPoints.size()> readings{};

    std::u16string& text(const MeasurementPoint& point, ReadingKind kind) {
        return readings[point.index()][static_cast<std::size_t>(kind)];
    }
    const std::u16string& text(const MeasurementPoint& point, ReadingKind kind) const {
        return readings[point.index()][static_cast<std::size_t>(kind)];
    }

    friend bool operator==(const KnownGoodBoard&, const KnownGoodBoard&) = default;
};

// The most known-good boards compared with at once: the reports chosen, those remembered for the
// next start, and what a recovery file keeps.
inline constexpr std::size_t mostKnownGoodBoards = 200;

// A known-good board as the comparison needs it: per pin and kind the value its text reads as, none
// where the text is no reading of the kind. A board's texts may be megabytes; this is a few kB.
struct KnownGoodValues {
    std::u16string reference;
    std::u16string fileName;
    std::int64_t savedAtMs = 0;
    std::array<std::array<std::optional<KindValue>, readingKinds.size()>, measurementPoints.size()> values{};

    const std::optional<KindValue>& value(const MeasurementPoint& point, ReadingKind kind) const {
        return values[point.index()][static_cast<std::size_t>(kind)];
    }
};
KnownGoodValues valuesOf(const KnownGoodBoard& board);

// The boards' values of a pin and kind: the largest less the smallest; or, when some are open and
// some not, from the smallest to open; or all open.
struct Spread {
    std::int64_t halfMicros = 0;
    bool someOpen = false;
    bool allOpen = false;
    std::optional<KindValue> smallest; // with some open

    friend bool operator==(const Spread&, const Spread&) = default;
};

// The known-good value of a pin and kind: the median of the boards that gave a reading (open ranks
// above every value; of an even count, the lower of the two middle ones), how many gave one, and
// their spread.
struct KnownGoodValue {
    KindValue median;
    int boards = 0;
    Spread spread;
};

// A reading against the known-good value: whether it agrees within the kind's limit, the deviation
// (reading less known good) and that in % of the known-good value. Open against open agrees, open
// against a value differs, and neither has a deviation; no % of a known-good value of zero.
struct Comparison {
    bool agrees = false;
    std::optional<std::int64_t> deviationHalfMicros;
    std::optional<double> deviationPercent;
};

// Whether a deviation lies within the kind's known-good limit of the known-good value, max(relative,
// floor), its edge included.
bool withinKnownGoodLimit(ReadingKind kind, std::int64_t knownHalfMicros, std::int64_t deviationHalfMicros);
Comparison compare(ReadingKind kind, const KindValue& reading, const KindValue& knownGood);

// The known-good boards chosen. A reference given twice counts once, by its newest report (the later
// one of equal times); boards saved without a reference each count. Texts that are not readings of
// their kind are left out.
class KnownGoodSet {
public:
    KnownGoodSet() = default;
    explicit KnownGoodSet(std::span<const KnownGoodBoard> boards);
    explicit KnownGoodSet(std::vector<KnownGoodValues> boards);

    const std::optional<KnownGoodValue>& value(const MeasurementPoint& point, ReadingKind kind) const {
        return values_[point.index()][static_cast<std::size_t>(kind)];
    }
    // The boards used, named by reference (or file name), in the order chosen.
    const std::vector<std::u16string>& names() const { return names_; }
    // The boards whose DC reading is out of range: "SN 12 reads IC503 pin 7 out of range".
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool empty() const { return names_.empty(); }
    // The boards used, each text reduced to exactText of its value (empty where it was no reading):
    // the set made of them is this set, so that it can be kept without the reports it came from.
    std::vector<KnownGoodBoard> boards() const;

private:
    std::array<std::array<std::optional<KnownGoodValue>, readingKinds.size()>, measurementPoints.size()>
        values_{};
    std::vector<std::u16string> names_;
    std::vector<std::string> warnings_;
    std::vector<KnownGoodValues> boards_;
};

inline constexpr std::string_view differsMarker = "differs from the known-good boards";

// "3.58 V on the known-good boards (3); this reads 0.42 V lower"; "…; this reads 0.01 V higher,
// within the limit"; "…; this reads the same"; open as "OL (open)".
std::string comparisonInWords(ReadingKind kind, const KnownGoodValue& knownGood, const KindValue& reading);
// The words of comparisonInWords for a pin's text of the kind; empty when the set has no value for the
// pin and kind, or the text is no reading of the kind.
std::string comparisonInWords(const KnownGoodSet& set, const MeasurementPoint& point, ReadingKind kind,
                              std::u16string_view text);
// "12.5 %", to one decimal, with its sign.
std::string percentInWords(double percent);
// "0.02 V", "from 1.2 kΩ to OL (open)", "all OL (open)".
std::string spreadInWords(ReadingKind kind, const Spread& spread);
// "known good: 3 boards: SN 12, SN 40, SN 77"; "known good: none". Beyond `named` boards, the rest
// are counted: "known good: 200 boards: SN 1, SN 2 and 198 more".
std::string knownGoodSetInWords(const KnownGoodSet& set, std::size_t named = mostKnownGoodBoards);

} // namespace harnvik
