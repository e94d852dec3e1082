/*
 * Keeps what the field texts alone lack for one board: a reference held to a length limit, each
 * measurement point's meter model (empty for a typed reading), and each point's text as last
 * saved. Comparing the current texts, fetched through a caller's function, with the saved ones
 * counts the unsaved changes.
 */
#include "guide/board_record.h"

#include "guide/limits.h"

#include <algorithm>

namespace harnvik {

void BoardRecord::setReference(std::u16string reference) {
    // The cut is in UTF-16 code units, so it may end on a high surrogate, which the check below
    // removes.
    if (reference.size() > longestReference) {
        reference.resize(longestReference);
        if (reference.back() >= 0xD800 && reference.back() <= 0xDBFF)
            reference.pop_back(); // half of an astral character
    }
    reference_ = std::move(reference);
}

// A meter that names itself at length is still a meter: its name is shortened, marked by an ellipsis.
void BoardRecord::setCaptured(const MeasurementPoint& point, std::string meterModel) {
    // When the model does not fit longestMeterName, it keeps the prefix utf8PrefixWithin allows
    // for one less than the limit, and an ellipsis is appended.
    if (utf8PrefixWithin(meterModel, longestMeterName) < meterModel.size())
        meterModel = meterModel.substr(0, utf8PrefixWithin(meterModel, longestMeterName - 1)) +
                     "\xE2\x80\xA6"; // U+2026
    meters_[point.index()] = std::move(meterModel);
}

void BoardRecord::markSaved(const FieldText& fieldText) {
    for (const MeasurementPoint& point : measurementPoints)
        saved_[point.index()] = fieldText(point);
}

int BoardRecord::unsavedCount(const FieldText& fieldText) const {
    return static_cast<int>(std::ranges::count_if(measurementPoints, [&](const MeasurementPoint& point) {
        // Before any markSaved every saved text is empty, so each non-empty field counts as
        // unsaved.
        return fieldText(point) != saved_[point.index()];
    }));
}

void BoardRecord::clear() {
    reference_.clear();
    for (std::string& meter : meters_)
        meter.clear();
    for (std::u16string& text : saved_)
        text.clear();
}

std::string_view sourceInWords(std::u16string_view reading, std::string_view meterModel) {
    if (reading.empty())
        return {};
    // An empty model marks a typed reading, as setTyped leaves it.
    return meterModel.empty() ? typedSource : meterModel;
}

} // namespace harnvik
