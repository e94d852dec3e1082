#pragma once

#include "guide/reading_kind.h"

#include <array>

namespace harnvik {

// The names the recovery file's writer and reader share: the format's, and those of a known-good
// board's texts, by kind.
inline constexpr auto recoveryFormatName = "harnvik-recovery";
inline constexpr std::array<const char*, readingKinds.size()> knownGoodKeys{"dc", "diode", "resistance"};
static_assert(knownGoodKeys.size() == readingKinds.size());

} // namespace harnvik
