/*
 * Decides what a meter line lets a capture write, and turns each refusal into words for the meter
 * window. captureFrom accepts only a DC voltage for the field. captureByMode sends DC volts lines,
 * lines without a kind, and missing or stale lines to captureFrom, and judges diode and resistance
 * lines by their own rules, where open leads are a value. The two captureByMode overloads call
 * each other only across that kind test, so the recursion stops after one step.
 */
#include "meter/capture.h"

#include <utility>

namespace harnvik::meter {

// Each enumerator has its own text; the empty view after the switch is reached only by a value
// outside the enumeration.
std::string_view explain(Refusal refusal) {
    switch (refusal) {
    case Refusal::NoPin:
        return "No pin selected: point at a pin's field or click into it first.";
    case Refusal::NoMeter:
        return "No meter: connect one first.";
    case Refusal::NoFreshReading:
        return "No fresh reading from the meter.";
    case Refusal::Overload:
        return "The meter shows overload: there is no value to capture.";
    case Refusal::NotVolts:
        return "The meter measures neither DC volts, diode nor resistance: switch it to one of them.";
    case Refusal::AlternatingCurrent:
        return "The meter is on AC volts: switch it to DC volts.";
    case Refusal::NotDirectCurrent:
        return "The meter does not say it measures DC: switch it to DC volts.";
    case Refusal::Diode:
        return "The meter is in diode test: switch it to DC volts.";
    case Refusal::Relative:
        return "The meter shows a relative reading (REL): switch REL off.";
    case Refusal::Held:
        return "The meter holds its display (HOLD): a held value is not the pin's voltage now. "
               "Release HOLD.";
    case Refusal::Minimum:
        return "The meter shows the lowest value it recorded (MIN), not the pin's voltage now. "
               "Leave MIN/MAX.";
    case Refusal::Maximum:
        return "The meter shows the highest value it recorded (MAX), not the pin's voltage now. "
               "Leave MIN/MAX.";
    case Refusal::Average:
        return "The meter shows an average (AVG), not the pin's voltage now. Leave AVG.";
    case Refusal::Rms:
        return "The meter shows an RMS value, not the pin's DC voltage. Switch it to DC volts.";
    case Refusal::Reference:
        return "The meter shows a reference value (REF), not the pin's voltage now. Leave REF.";
    case Refusal::Unstable:
        return "The meter says its reading is unstable: hold the probe still on the pin.";
    case Refusal::Negative:
        return "The meter shows a negative value, which no diode or resistance reading is: "
               "switch REL off, or check the probes, and measure again.";
    case Refusal::BeyondAnyMeter:
        return "The meter's line gives a value beyond 10 GV or 10 G\xE2\x84\xA6, which no meter shows: "
               "nothing "
               "was entered. Check the meter and its cable.";
    case Refusal::NotSettled:
        return "The reading did not settle: nothing was entered. Hold the probe still on the pin "
               "and capture again.";
    }
    return {};
}

CaptureResult captureFrom(const std::optional<MeterLine>& latest, bool fresh) {
    const auto refuse = [](Refusal refusal) { return CaptureResult{{}, refusal}; };
    // A missing or stale line is refused before any of its flags is looked at.
    if (!latest || !fresh)
        return refuse(Refusal::NoFreshReading);
    if (latest->overload)
        return refuse(Refusal::Overload);
    // Order decides the reason given: the first flag that holds names the refusal, so a line that
    // is both AC and held is refused as AC.
    if (!latest->volts)
        return refuse(Refusal::NotVolts);
    if (latest->coupling == Coupling::AC)
        return refuse(Refusal::AlternatingCurrent);
    if (latest->diode)
        return refuse(Refusal::Diode);
    if (latest->relative)
        return refuse(Refusal::Relative);
    if (latest->hold)
        return refuse(Refusal::Held);
    if (latest->minimum)
        return refuse(Refusal::Minimum);
    if (latest->maximum)
        return refuse(Refusal::Maximum);
    if (latest->average)
        return refuse(Refusal::Average);
    if (latest->rms)
        return refuse(Refusal::Rms);
    if (latest->reference)
        return refuse(Refusal::Reference);
    // This comes after the modifier flags, so a held line with no coupling is named as held rather
    // than as not DC.
    if (latest->coupling != Coupling::DC)
        return refuse(Refusal::NotDirectCurrent);
    if (latest->unstable)
        return refuse(Refusal::Unstable);
    if (latest->beyondAnyMeter)
        return refuse(Refusal::BeyondAnyMeter);
    // voltsText is written unchanged; an empty refusal marks success.
    return {latest->voltsText, std::nullopt};
}

ModeCapture captureByMode(const std::optional<MeterLine>& latest, bool fresh) {
    // These cases go through captureFrom, which gives the refusal, with kind DcVolts and open
    // false.
    if (!latest || !fresh || !latest->kind || *latest->kind == harnvik::ReadingKind::DcVolts) {
        CaptureResult field = captureFrom(latest, fresh);
        return {harnvik::ReadingKind::DcVolts, false, std::move(field.text), field.refusal};
    }
    // A fresh line of another kind is judged by the overload that takes a line.
    return captureByMode(*latest);
}

ModeCapture captureByMode(const MeterLine& line) {
    if (!line.kind || *line.kind == harnvik::ReadingKind::DcVolts)
        return captureByMode(std::optional<MeterLine>(line), true);
    const auto refuse = [](harnvik::ReadingKind kind, Refusal refusal) {
        return ModeCapture{kind, false, {}, refusal};
    };
    const harnvik::ReadingKind kind = *line.kind;
    // The flags in the order they are checked; the first that holds becomes the refusal.
    const std::pair<bool, Refusal> refusals[] = {
        {line.coupling == Coupling::AC, Refusal::AlternatingCurrent},
        {line.relative, Refusal::Relative},
        {line.hold, Refusal::Held},
        {line.minimum, Refusal::Minimum},
        {line.maximum, Refusal::Maximum},
        {line.average, Refusal::Average},
        {line.rms, Refusal::Rms},
        {line.reference, Refusal::Reference},
        {line.unstable, Refusal::Unstable},
        {line.beyondAnyMeter, Refusal::BeyondAnyMeter},
    };
    for (const auto& [flagged, refusal] : refusals)
        if (flagged)
            return refuse(kind, refusal);
    // In diode and resistance modes, overload means open leads: it is captured as "OL" with open
    // set, not refused.
    if (line.overload)
        return {kind, true, "OL", std::nullopt};
    // An empty value with no overload has nothing to enter, and is refused with NotVolts.
    if (line.valueText.empty())
        return refuse(kind, Refusal::NotVolts);
    // A leading minus, as in "-0.512", is refused as Negative before anything is written.
    if (line.valueText.front() == '-')
        return refuse(kind, Refusal::Negative);
    return {kind, false, line.valueText, std::nullopt};
}

} // namespace harnvik::meter
