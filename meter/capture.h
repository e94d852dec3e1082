#pragma once

#include "guide/reading_kind.h"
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
    Held,
    Minimum,
    Maximum,
    Average,
    Rms,
    Reference,
    Unstable,
    Negative,
    BeyondAnyMeter,
    NotSettled,
};

// How a capture attempt ended, for the tone that tells the technician without a look at the screen.
// A capture that was refused or gave up waiting is Refused.
enum class CaptureTone : std::uint8_t { InRange, OutOfRange, Refused };

// The reason in plain words, for the meter window.
std::string_view explain(Refusal refusal);

// What capturing the latest reading would write into a pin's field: a plain decimal in volts, or
// the reason why nothing. Only a finite DC voltage the meter measures now qualifies: AC, diode test,
// REL, and a held (HOLD), recorded (MIN, MAX) or derived (AVG, RMS, REF) value do not, nor one the
// meter calls UNSTABLE, nor one beyond any meter's. AUTO (autoranging) changes nothing.
struct CaptureResult {
    std::string text;
    std::optional<Refusal> refusal;
};
CaptureResult captureFrom(const std::optional<MeterLine>& latest, bool fresh);

// What a capture by the meter's mode writes, and which of the pin's readings takes it: a DC voltage
// the field, as captureFrom; a diode or a resistance reading the pin's reading of that kind, as a
// plain decimal in its unit ("0.512" V, "1200" Ω), or "OL" for open leads, which in those modes is
// a reading. Those are refused for what refuses a DC voltage measured now (AC, REL, HOLD, MIN, MAX,
// AVG, RMS, REF, UNSTABLE, beyond any meter), and when negative, which no such reading is. A line of
// none of the kinds is refused as captureFrom refuses it.
struct ModeCapture {
    harnvik::ReadingKind kind = harnvik::ReadingKind::DcVolts;
    bool open = false;
    std::string text;
    std::optional<Refusal> refusal;
};
ModeCapture captureByMode(const std::optional<MeterLine>& latest, bool fresh);
// The same for a line read now.
ModeCapture captureByMode(const MeterLine& line);

} // namespace harnvik::meter
