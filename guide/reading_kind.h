#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace harnvik {

// What a pin's reading measures: the DC voltage with the board powered (the window's fields), or,
// unpowered, the diode-mode reading (red probe on ground, black on the pin) or the resistance to
// ground.
enum class ReadingKind : std::uint8_t { DcVolts, Diode, Resistance };

// max(relative, counts of the meter's last digit, floor): the rule of both the steady tolerance and
// the known-good limit. Relative in parts per ten thousand; the floor in millionths of the kind's
// unit (µV, µΩ). Counts of none: a typed value has no last digit of a meter.
struct Tolerance {
    int perTenThousand;
    int lastDigitCounts;
    std::int64_t floorMicro;
};

struct ReadingKindRow {
    ReadingKind kind;
    std::string_view name; // "DC volts", "diode", "resistance"
    std::string_view unit; // UTF-8: "V", "Ω"
    bool powered;
    Tolerance steady;    // readings of a steady run agree within it
    Tolerance knownGood; // a reading agrees with the known-good boards within it
};

inline constexpr std::array<ReadingKindRow, 3> readingKinds{{
    {ReadingKind::DcVolts, "DC volts", "V", true, {50, 3, 2'000}, {200, 0, 20'000}},
    {ReadingKind::Diode, "diode", "V", false, {50, 3, 2'000}, {300, 0, 15'000}},
    {ReadingKind::Resistance, "resistance", "\xE2\x84\xA6", false, {50, 3, 500'000}, {500, 0, 2'000'000}},
}};
static_assert(readingKinds.size() == 3);

// The largest magnitude of a reading of any kind, in its unit: 10 GV or 10 GΩ. No multimeter shows
// as much: the largest ranges, 1000 V and 1 GΩ, read up to about 1.2 kV and 1.2 GΩ, and an order of
// magnitude more leaves room for any of them. A meter's line beyond it is a damaged line, a diode or
// resistance reading typed beyond it a slip of the hand: each is refused rather than taken as a
// value. (A DC voltage typed into the guide's field keeps the field's own check.)
inline constexpr std::int64_t largestReadingUnits = 10'000'000'000;

constexpr const ReadingKindRow& rowOf(ReadingKind kind) {
    for (const ReadingKindRow& row : readingKinds)
        if (row.kind == kind)
            return row;
    return readingKinds.front();
}
static_assert(rowOf(ReadingKind::Resistance).kind == ReadingKind::Resistance);

} // namespace harnvik
