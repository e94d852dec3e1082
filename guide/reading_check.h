#pragma once

#include "guide/measurement_table.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik {

enum class ReadingStatus : std::uint8_t { Blank, InRange, OutOfRange };

// A colour as the window stores it: blue, green and red bytes from high to low under a zero top
// byte, or, with the top bit set, the index of a system colour in the low byte.
using StoredColour = std::uint32_t;
inline constexpr StoredColour inRangeColour = 65280;               // pure green
inline constexpr StoredColour outOfRangeColour = 255;              // pure red
inline constexpr StoredColour windowBackgroundColour = 0x80000005; // system colour 5, the window background

constexpr StoredColour colourOf(ReadingStatus status) {
    switch (status) {
    case ReadingStatus::InRange:
        return inRangeColour;
    case ReadingStatus::OutOfRange:
        return outOfRangeColour;
    case ReadingStatus::Blank:
        break;
    }
    return windowBackgroundColour;
}

// A typed reading's exact value: the magnitude in whole thousandths of a volt (saturating far
// above any bound), whether any digit beyond the thousandths is non-zero, and the sign.
struct Reading {
    bool negative = false;
    std::int64_t thousandths = 0;
    bool beyondThousandths = false;
};

// Reads a voltage as a technician types it: blanks or tabs around it, an optional sign, digits
// with at most one decimal point or comma, and an optional unit "V" or "mV" (the V also in lower
// case, the m never in upper case: "MV" would be megavolts), with or without a blank before it.
// A value in millivolts is the same exact number of thousandths of a volt. Anything else is not a
// reading. Independent of the locale and linear in the length of the text.
std::optional<Reading> parseReading(std::u16string_view text);

// Exact comparison of a reading with a bound in thousandths of a volt.
std::strong_ordering compareWithBound(const Reading& reading, std::int64_t boundMillivolts);

// The words for a rule, wherever they are shown: the window's descriptions, the meter window and
// the report. "between 2.8 V and 4.3 V", "below 0.3 V".
std::string rangeInWords(const RangeRule& rule);

// The empty text is Blank; a text that is not a reading is OutOfRange; otherwise the rule decides.
ReadingStatus checkReading(const RangeRule& rule, std::u16string_view text);

// What a pin's reading says: nothing yet, within the pin's range, outside it, or a text that is no
// number at all (which the window colours as out of range).
enum class Verdict : std::uint8_t { NotMeasured, InRange, OutOfRange, NotAReading };

// The one place a text's verdict on a pin is worked out.
Verdict verdictOf(const MeasurementPoint& point, std::u16string_view text);
// The colour's and the words' side of a verdict: not a reading counts as out of range.
ReadingStatus statusOf(Verdict verdict);

// "in range", "out of range", "not a reading", "not measured": a verdict said in words wherever
// colour alone would say it.
std::string_view verdictInWords(Verdict verdict);

} // namespace harnvik
