#pragma once

#include "meter/sigrok_output.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik::meter {

// Why a capture wrote nothing.
enum class Refusal : std::uint8_t {
    NoPin,
    NoMeter,
    NoFreshReading,
    Overload,
    NotVolts,
    AlternatingCurrent,
    NotDirectCurrent,
    Diode,
    Relative,
};

// How a capture attempt ended, for the tone that tells the technician without a look at the screen.
// A capture that was refused or gave up waiting is Refused.
enum class CaptureTone : std::uint8_t { InRange, OutOfRange, Refused };

// The reason in plain words, for the meter window.
std::string_view explain(Refusal refusal);

// A reading older than this is not captured: the probe may have moved since.
inline constexpr int freshnessMs = 1000;

// What capturing the latest reading would write into a pin's field: a plain decimal in volts, or
// the reason why nothing. Only a finite DC voltage qualifies; HOLD, AUTO, MIN, MAX and AVG do not
// change what the value means, AC, diode test and REL do.
struct CaptureResult {
    std::string text;
    std::optional<Refusal> refusal;
};
CaptureResult captureFrom(const std::optional<MeterLine>& latest, bool fresh);

} // namespace harnvik::meter
