#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace harnvik::meter {

// Meters that sigrok asks for their latest finished value instead of starting a measurement. Polled
// faster than they measure, they repeat a value measured before the capture key was pressed, so a
// capture waits one of the meter's measurement periods after the key before it believes a reading.
//
// The query is libsigrok's (src/hardware/scpi-dmm/api.c, master of November 2025): "FETCH?" after one
// "INIT" at the acquisition's start, "VAL1?" and "MEAS1?" read what the display shows. Models whose
// query is "READ?" (HP 34401A, Agilent 34410A, Siglent SDM3055) start a measurement when asked and are
// not listed. libsigrok 0.5.2 still asked the 34405A and 34465A with "READ?"; the wait costs such a
// meter one period, and keeps it right under either version.
//
// The period is the longest the meter takes for one DC voltage reading at its slowest setting, so
// that the wait is long enough whatever the meter is set to.
struct LatestValueMeter {
    std::string_view driver; // as sigrok-cli takes it before the first ':' of DEVICE
    std::string_view model;  // one word of the model sigrok-cli's scan names
    std::string_view query;
    std::int64_t periodMs;
    std::string_view periodFrom; // where the period comes from
};

inline constexpr std::array<LatestValueMeter, 9> latestValueMeters{{
    {"scpi-dmm", "34405A", "FETCH?", 400, "assumed: 2.5 readings/s at its slowest rate (5.5 digits)"},
    {"scpi-dmm", "34460A", "FETCH?", 400, "10 PLC, its default, with autozero: 2 x 200 ms at 50 Hz"},
    {"scpi-dmm", "34465A", "FETCH?", 400, "10 PLC, its default, with autozero: 2 x 200 ms at 50 Hz"},
    {"scpi-dmm", "GDM8251A", "VAL1?", 400, "assumed: 2.5 readings/s at its slow rate"},
    {"scpi-dmm", "GDM8255A", "VAL1?", 400, "assumed: 2.5 readings/s at its slow rate"},
    {"scpi-dmm", "GDM9060", "VAL1?", 400, "assumed: 2.5 readings/s at its slow rate"},
    {"scpi-dmm", "GDM9061", "VAL1?", 400, "assumed: 2.5 readings/s at its slow rate"},
    {"scpi-dmm", "XDM1041", "MEAS1?", 400, "assumed: 2.5 readings/s at its slow rate"},
    {"scpi-dmm", "XDM2041", "MEAS1?", 400, "assumed: 2.5 readings/s at its slow rate"},
}};
static_assert(latestValueMeters.size() == 9);

// The entry for a device ("scpi-dmm:conn=…") and the model its scan named ("Agilent Technologies
// 34405A 1.0"), or nullptr for a meter that measures when it is asked or sends.
const LatestValueMeter* latestValueMeter(std::string_view device, std::string_view model);

// How long a capture waits after the key for such a meter to finish a measurement; 0 for others.
std::int64_t latestValueWaitMs(std::string_view device, std::string_view model);

} // namespace harnvik::meter
