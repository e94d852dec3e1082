#include "meter/capture.h"

namespace harnvik::meter {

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
        return "The meter is not measuring volts: switch it to DC volts.";
    case Refusal::AlternatingCurrent:
        return "The meter is on AC volts: switch it to DC volts.";
    case Refusal::NotDirectCurrent:
        return "The meter does not say it measures DC: switch it to DC volts.";
    case Refusal::Diode:
        return "The meter is in diode test: switch it to DC volts.";
    case Refusal::Relative:
        return "The meter shows a relative reading (REL): switch REL off.";
    }
    return {};
}

CaptureResult captureFrom(const std::optional<MeterLine>& latest, bool fresh) {
    const auto refuse = [](Refusal refusal) { return CaptureResult{{}, refusal}; };
    if (!latest || !fresh)
        return refuse(Refusal::NoFreshReading);
    if (latest->overload)
        return refuse(Refusal::Overload);
    if (!latest->volts)
        return refuse(Refusal::NotVolts);
    if (latest->coupling == Coupling::AC)
        return refuse(Refusal::AlternatingCurrent);
    if (latest->diode)
        return refuse(Refusal::Diode);
    if (latest->relative)
        return refuse(Refusal::Relative);
    if (latest->coupling != Coupling::DC)
        return refuse(Refusal::NotDirectCurrent);
    return {latest->voltsText, std::nullopt};
}

} // namespace harnvik::meter
