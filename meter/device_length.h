#pragma once

#include <QtGlobal>

namespace harnvik::meter {

// The longest device a meter is connected to: what the meter window's device line holds. --meter and
// the remembered device refuse a longer one rather than cut it to another device.
inline constexpr qsizetype maxMeterDeviceLength = 32767;

} // namespace harnvik::meter
