#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

// The 14-byte packet of the Cyrustek ES51922, the chip of a UNI-T UT61E, as libsigrok's
// src/dmm/es519xx.c reads it: range, five digits, function, status, four option bytes, CR LF. Each
// byte but the line end is 0x30 with flags in its low four bits.
namespace es51922 {

enum class Function : std::uint8_t { DcVolts, AcVolts, Diode, Ohms };

// The meter's rotary switch and buttons, and its battery.
struct Switches {
    Function function = Function::DcVolts;
    bool hold = false;
    bool max = false;
    bool min = false;
    bool rel = false;
    bool lowBattery = false;
};

// One range of a function: the value of the display's last digit. The display counts to 21999.
struct Range {
    char code;
    int exponent;
};
constexpr int fullScaleCounts = 22000;

// The ranges in ascending order, with the codes the ES51922 sends for them (libsigrok's
// exponents_19200_14b table, read the other way).
constexpr std::array<Range, 5> voltRanges{{{'4', -5}, {'0', -4}, {'1', -3}, {'2', -2}, {'3', -1}}};
static_assert(voltRanges.size() == 5);
constexpr std::array<Range, 7> ohmRanges{
    {{'0', -2}, {'1', -1}, {'2', 0}, {'3', 1}, {'4', 2}, {'5', 3}, {'6', 4}}};
static_assert(ohmRanges.size() == 7);
constexpr Range diodeRange{'0', -4};

// The function byte of the ES51922's packet.
constexpr std::uint8_t voltFunction = 0x3b;
constexpr std::uint8_t ohmFunction = 0x33;
constexpr std::uint8_t diodeFunction = 0x31;

using Packet = std::array<std::uint8_t, 14>;

// The packet for a value as the meter shows it; infinity (or beyond the top range) is overload.
inline Packet packet(double value, const Switches& switches) {
    std::span<const Range> ranges = voltRanges;
    if (switches.function == Function::Diode)
        ranges = std::span(&diodeRange, 1);
    else if (switches.function == Function::Ohms)
        ranges = ohmRanges;
    Range range = ranges.back();
    long counts = -1;
    if (std::isfinite(value)) {
        for (const Range& candidate : ranges) {
            const long rounded = std::lround(std::abs(value) / std::pow(10.0, candidate.exponent));
            if (rounded < fullScaleCounts) {
                range = candidate;
                counts = rounded;
                break;
            }
        }
    }
    const bool overload = counts < 0;
    const auto bit = [](bool on, int position) {
        return static_cast<std::uint8_t>(on ? 1U << position : 0U);
    };
    Packet bytes{};
    bytes[0] = static_cast<std::uint8_t>(range.code);
    const long shown = overload ? 0 : counts;
    constexpr std::array<long, 5> places{10000, 1000, 100, 10, 1};
    for (std::size_t digit = 0; digit < places.size(); ++digit)
        bytes[1 + digit] = static_cast<std::uint8_t>('0' + (shown / places[digit]) % 10);
    bytes[6] = switches.function == Function::Ohms    ? ohmFunction
               : switches.function == Function::Diode ? diodeFunction
                                                      : voltFunction;
    bytes[7] = 0x30 | bit(!overload && value < 0, 2) | bit(switches.lowBattery, 1) | bit(overload, 0);
    bytes[8] = 0x30 | bit(switches.max, 3) | bit(switches.min, 2) | bit(switches.rel, 1);
    bytes[9] = 0x30;
    const bool autoRange = switches.function != Function::Diode;
    bytes[10] = 0x30 | bit(switches.function == Function::DcVolts, 3) |
                bit(switches.function == Function::AcVolts, 2) | bit(autoRange, 1);
    bytes[11] = 0x30 | bit(switches.hold, 1);
    bytes[12] = '\r';
    bytes[13] = '\n';
    return bytes;
}

} // namespace es51922
