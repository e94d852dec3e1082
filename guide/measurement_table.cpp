/*
 * Finds table entries by their exact names and compares 16-bit text with ASCII. The look-ups
 * search the compile-time tables from start to end and give nullptr when nothing matches.
 */
#include "guide/measurement_table.h"

#include <algorithm>

namespace harnvik {

// Each char is widened to one unit and compared, and texts of different lengths are never equal.
bool equalsAscii(std::u16string_view text, std::string_view ascii) {
    return std::ranges::equal(text, ascii,
                              [](char16_t unit, char c) { return unit == static_cast<char16_t>(c); });
}

const MeasurementPoint* pointByField(std::string_view field) {
    const auto found = std::ranges::find(measurementPoints, field, &MeasurementPoint::field);
    return found == measurementPoints.end() ? nullptr : &*found;
}

const PointGroup* groupByDesignator(std::string_view designator) {
    const auto found = std::ranges::find(pointGroups, designator, &PointGroup::designator);
    return found == pointGroups.end() ? nullptr : &*found;
}

} // namespace harnvik
