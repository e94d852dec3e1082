#pragma once

#include "guide/kind_reading.h"

#include <cstdint>

// Values of the guide's kinds as the tests write them: 1200 * unit is 1.2 kΩ, 512 * milli 0.512 V.
namespace harnvik::kind_values {

inline constexpr std::int64_t unit = halfMicrosPerUnit;
inline constexpr std::int64_t milli = unit / 1000;
inline constexpr KindValue open{.open = true};
constexpr KindValue value(std::int64_t halfMicros) {
    return KindValue{.open = false, .halfMicros = halfMicros};
}

} // namespace harnvik::kind_values
