/*
 * Tests how multimeter text is read into a KindValue and written back. parseKindReading must
 * accept a number with an optional prefix and unit for the kind, or OL for open, and refuse
 * anything else. Values are whole half-millionths of a unit, so an exact millionth is even, and
 * any digits past it give the odd number between two millionths. valueInWords writes a value for
 * people to read. exactText writes it so that parsing gives back the very same value, which the
 * last test checks across the whole range.
 */
#include "guide/kind_reading.h"

#include "tests/guide/kind_values.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace harnvik {
namespace {

using enum ReadingKind;

using namespace kind_values;

// expected is empty where the text must be refused.
struct TypedCase {
    const char* name;
    ReadingKind kind;
    std::u16string text;
    std::optional<KindValue> expected;
};

// GoogleTest prints a parameter through PrintTo; printing only the case name keeps failure
// messages short.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedKindReading : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedKindReading, IsReadExactlyOrNotAtAll) {
    EXPECT_EQ(parseKindReading(GetParam().kind, GetParam().text), GetParam().expected);
}

// As an example of the half-millionth rule, 0.00000051 lies between 0 and one millionth (2), so it
// reads as 1, while 1.0000000k has only zeros past the millionth and stays exact. Resistance and
// diode stop at 10'000'000'000 units and refuse a sign. DC takes a sign, is never open, and
// saturates instead of refusing.
const TypedCase typedCases[] = {
    {"resistance with kilo", Resistance, u"1.2k", value(1200 * unit)},
    {"resistance with a comma, a blank and the ohm sign", Resistance, u"1,2 k\u2126", value(1200 * unit)},
    {"resistance with the Greek omega", Resistance, u"1,2k\u03A9", value(1200 * unit)},
    {"resistance plain", Resistance, u"1200", value(1200 * unit)},
    {"a short", Resistance, u"0.2", value(unit / 5)},
    {"resistance in mega", Resistance, u"4.7M", value(4'700'000 * unit)},
    {"resistance in milli", Resistance, u"250m\u2126", value(unit / 4)},
    {"ohm in words", Resistance, u"82 ohm", value(82 * unit)},
    {"ohms in capitals", Resistance, u"82 kOHMS", value(82'000 * unit)},
    {"blanks and tabs around", Resistance, u" \t820 \u2126\t ", value(820 * unit)},
    {"a bare point before the digits", Resistance, u".5", value(unit / 2)},
    {"digits beyond the millionth lie between two", Resistance, u"0.00000051", value(1)},
    {"zeros beyond the millionth are exact", Resistance, u"1.0000000k", value(1000 * unit)},
    {"open", Resistance, u"OL", open},
    {"open in lower case, with blanks", Diode, u" ol ", open},
    {"diode in volts", Diode, u"0.512", value(512 * milli)},
    {"diode with its unit", Diode, u"0.512 V", value(512 * milli)},
    {"diode in millivolts", Diode, u"512 mV", value(512 * milli)},
    {"diode in millivolts, fractional", Diode, u"512,4mV", value(5124 * milli / 10)},
    {"a dead short in diode mode", Diode, u"0.000", value(0)},
    {"DC with a sign", DcVolts, u"-0.1 V", value(-unit / 10)},
    {"DC in millivolts", DcVolts, u"3600mV", value(3600 * milli)},
    {"DC between millionths, negative", DcVolts, u"-0.0000005", value(-1)},
    {"DC saturates far beyond any meter, as the field does", DcVolts, u"99999999999999999999",
     value(2 * 1'000'000'000'000'000'000 + 1)},
    {"resistance at the largest reading", Resistance, u"10000M", value(10'000'000'000 * unit)},
    {"diode at the largest reading", Diode, u"10000000000.000000", value(10'000'000'000 * unit)},
    {"resistance beyond any meter", Resistance, u"10000.000001M", std::nullopt},
    {"resistance beyond by a digit past the millionth", Resistance, u"10000000000.0000001", std::nullopt},
    {"resistance far beyond any meter", Resistance, u"99999999999999999999M", std::nullopt},
    {"diode beyond any meter", Diode, u"10000000001 V", std::nullopt},
    {"diode beyond any meter in millivolts", Diode, u"10000000000001mV", std::nullopt},
    {"DC is never open", DcVolts, u"OL", std::nullopt},
    {"no sign on a resistance", Resistance, u"-1k", std::nullopt},
    {"no sign on a diode", Diode, u"+0.5", std::nullopt},
    {"mega volts are no diode reading", Diode, u"0.5 MV", std::nullopt},
    {"a prefix of its own", Resistance, u"k", std::nullopt},
    {"a blank inside the unit", Resistance, u"1.2 k \u2126", std::nullopt},
    {"a capital K", Resistance, u"1.2K", std::nullopt},
    {"volts on a resistance", Resistance, u"1.2 V", std::nullopt},
    {"ohms on a diode", Diode, u"0.5 \u2126", std::nullopt},
    {"two separators", Resistance, u"1.2.3", std::nullopt},
    {"open with a unit", Resistance, u"OL \u2126", std::nullopt},
    {"open run on", Diode, u"OLD", std::nullopt},
    {"empty", Resistance, u"", std::nullopt},
    {"blanks alone", Diode, u"  ", std::nullopt},
    {"an exponent", Resistance, u"1e3", std::nullopt},
    {"a no-break space", Resistance, u"1.2\u00A0k", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Typed, TypedKindReading, ::testing::ValuesIn(typedCases),
                         harnvik::testing::CaseName());

TEST(KindReading, OrderIsExactAroundDigitsBeyondTheMillionth) {
    const auto of = [](std::u16string_view text) { return parseKindReading(Diode, text)->halfMicros; };
    // 0.512 is 1'024'000 half-millionths. 0.5120001 and 0.5120009 both fall between that and
    // 1'024'002, so both read 1'024'001, and 0.512001 is 1'024'002, so order holds however the
    // digits past the millionth are cut.
    EXPECT_LT(of(u"0.512"), of(u"0.5120001"));
    EXPECT_LT(of(u"0.5120001"), of(u"0.512001"));
    EXPECT_EQ(of(u"0.5120001"), of(u"0.5120009")); // both between the same two millionths
}

struct WordsCase {
    const char* name;
    ReadingKind kind;
    KindValue value;
    std::string words;
};

void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

class KindValueWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(KindValueWords, SayTheValueInItsUnit) {
    EXPECT_EQ(valueInWords(GetParam().kind, GetParam().value), GetParam().words);
}

// Resistance switches to kilo at a thousand ohms and to mega at a million, and trailing zeros are
// dropped, so one kilohm is written 1. value(2) is one millionth and is written as 0.000001.
const WordsCase wordsCases[] = {
    {"volts", DcVolts, value(3580 * milli), "3.58 V"},
    {"negative volts", DcVolts, value(-100 * milli), "-0.1 V"},
    {"diode", Diode, value(512 * milli), "0.512 V"},
    {"ohms", Resistance, value(820 * unit), "820 \xE2\x84\xA6"},
    {"a short", Resistance, value(unit / 5), "0.2 \xE2\x84\xA6"},
    {"kilohms", Resistance, value(1200 * unit), "1.2 k\xE2\x84\xA6"},
    {"one kilohm", Resistance, value(1000 * unit), "1 k\xE2\x84\xA6"},
    {"megohms", Resistance, value(4'700'000 * unit), "4.7 M\xE2\x84\xA6"},
    {"open", Resistance, open, "OL"},
    {"zero", Diode, value(0), "0 V"},
    {"a millionth", DcVolts, value(2), "0.000001 V"},
};
INSTANTIATE_TEST_SUITE_P(Words, KindValueWords, ::testing::ValuesIn(wordsCases),
                         harnvik::testing::CaseName());

} // namespace
// exactText gives back the very value, also beyond the millionth, negative, at zero, at the largest
// reading and, for DC, saturated, so that a value can be kept as text and read again.
TEST(KindReading, ExactTextReadsBackAsTheSameValue) {
    // This is the value DC text saturates at; the DC case in typedCases expects one above it.
    constexpr std::int64_t saturated = 2'000'000'000'000'000'000;
    constexpr std::int64_t largest = largestReadingUnits * halfMicrosPerUnit;
    // The list holds zero, the first odd step, one millionth, 0.512 V with and without an odd
    // step, 3.58 V, one unit with and without an odd step, a mixed value, and the top two steps of
    // the largest reading.
    const std::vector<std::int64_t> halves{0,         1,         2,       1'024'000,   1'024'001, 7'160'000,
                                           2'000'000, 2'000'001, 123'456, largest - 1, largest};
    for (const ReadingKindRow& row : readingKinds) {
        std::vector<std::int64_t> ofKind = halves;
        if (row.kind == DcVolts) // the others end at the largest reading
            ofKind.insert(ofKind.end(), {saturated, saturated + 1});
        for (const std::int64_t half : ofKind) {
            const KindValue value{.open = false, .halfMicros = half};
            EXPECT_EQ(parseKindReading(row.kind, exactText(value)), value) << row.name << " " << half;
            // Only DC takes a sign, so only DC round-trips negatives; the other kinds round-trip
            // open instead, which DC never is.
            if (row.kind == DcVolts) {
                const KindValue negative{.open = false, .halfMicros = -half};
                EXPECT_EQ(parseKindReading(row.kind, exactText(negative)), negative) << -half;
            } else {
                EXPECT_EQ(parseKindReading(row.kind, exactText(KindValue{.open = true})),
                          KindValue{.open = true});
            }
        }
        if (row.kind != DcVolts) { // just beyond the largest reading is none
            const KindValue beyond{.open = false, .halfMicros = largest + 1};
            EXPECT_EQ(parseKindReading(row.kind, exactText(beyond)), std::nullopt) << row.name;
        }
    }
    // 7'160'000 is exactly 3.58. One half-millionth above 0.512 is written 0.5120005, the point
    // halfway between two millionths, and a negative DC value keeps its sign.
    EXPECT_EQ(exactText(KindValue{.open = false, .halfMicros = 7'160'000}), u"3.58");
    EXPECT_EQ(exactText(KindValue{.open = false, .halfMicros = 1'024'001}), u"0.5120005");
    EXPECT_EQ(exactText(KindValue{.open = false, .halfMicros = -2'000'001}), u"-1.0000005");
}

} // namespace harnvik
