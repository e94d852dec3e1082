#pragma once

#include "guide/measurement_table.h"

#include <string_view>

namespace harnvik::testing {

// The pin whose field has that name ("IC503_7"); the tests name only pins that exist.
inline const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

} // namespace harnvik::testing
