/*
 * Checks how a typed or captured text is judged against a pin's voltage rule. checkReading gives
 * Blank only for empty text, and InRange when the parsed value lies strictly inside a rule's
 * bounds. It gives OutOfRange for every other text, including any text parseReading rejects.
 * parseReading is also tested on its own: it returns a sign, a whole count of thousandths of a
 * volt and a flag for non-zero digits beyond them, which keeps comparisons exact for text of any
 * length. Millivolt texts parse to the same count, since one millivolt is one thousandth of a
 * volt. The last tests pin the wording of a rule and the stored colour for each status.
 */
#include "guide/reading_check.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harnvik {
namespace {

using enum ReadingStatus;

// Bounds are given as decimal text rather than floating point, so "2.80" and "002.800000" compare
// equal to the low bound and are excluded.
constexpr RangeRule volts3_6 = between("2.8", "4.3"); // most 3.6-volt pins
constexpr RangeRule ground = below("0.3");
constexpr RangeRule supplyInput = between("8", "15");

struct Case {
    const char* name;
    // The rule is held by value in each case, so the constants above are copied into the
    // parameter.
    RangeRule rule;
    std::u16string text;
    ReadingStatus expected;
};

// gtest prints a parameter through a PrintTo overload found next to its type; printing just the
// name keeps failure output short even for the megabyte texts below.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ReadingCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ReadingCheck, GivesTheVerdict) {
    const Case& c = GetParam();
    // Only the status is compared; the colour for each status is checked separately at the end of
    // the file.
    EXPECT_EQ(checkReading(c.rule, c.text), c.expected);
}

// The technician's own readings: bounds are exclusive and compared as numbers.
const Case readings[] = {
    Case{"typical", volts3_6, u"3.6", InRange},
    Case{"just above low", volts3_6, u"2.81", InRange},
    Case{"whole number", volts3_6, u"4", InRange},
    Case{"just below high", volts3_6, u"4.29", InRange},
    Case{"decimal comma", volts3_6, u"3,6", InRange},
    Case{"with unit", volts3_6, u"3.6V", InRange},
    Case{"small unit with blank", volts3_6, u"3.6 v", InRange},
    Case{"leading blank", volts3_6, u" 3.6", InRange},
    Case{"tabs and blanks around", volts3_6, u"\t 3.6 V\t ", InRange},
    Case{"plus sign", volts3_6, u"+3.6", InRange},
    Case{"trailing point", volts3_6, u"3.", InRange},
    Case{"many digits inside", volts3_6, u"2.8000000000000000000001", InRange},
    Case{"many digits below high", volts3_6, u"4.2999999999999999999999", InRange},
    Case{"equal to low", volts3_6, u"2.8", OutOfRange},
    Case{"equal to low with zero", volts3_6, u"2.80", OutOfRange},
    Case{"equal to low, many zeros", volts3_6, u"002.800000", OutOfRange},
    Case{"equal to high", volts3_6, u"4.3", OutOfRange},
    Case{"equal to high with zero", volts3_6, u"4.30", OutOfRange},
    Case{"just above high", volts3_6, u"4.3000000000000000000001", OutOfRange},
    Case{"ten", volts3_6, u"10", OutOfRange},
    Case{"thirty", volts3_6, u"30", OutOfRange},
    Case{"one", volts3_6, u"1", OutOfRange},
    Case{"negative", volts3_6, u"-3.6", OutOfRange},
    Case{"empty", volts3_6, u"", Blank},
    Case{"ground zero", ground, u"0", InRange},
    Case{"ground zero point zero", ground, u"0.0", InRange},
    Case{"ground below bound", ground, u"0.29", InRange},
    Case{"ground negative", ground, u"-1", InRange},
    Case{"ground negative zero", ground, u"-0", InRange},
    Case{"ground leading point", ground, u".1", InRange},
    Case{"ground equal to bound", ground, u"0.3", OutOfRange},
    Case{"ground equal with zero", ground, u"0.30", OutOfRange},
    Case{"ground just above", ground, u"0.3000001", OutOfRange},
    Case{"ground one", ground, u"1", OutOfRange},
    Case{"ground five", ground, u"5", OutOfRange},
    Case{"ground empty wins over the rule", ground, u"", Blank},
    Case{"supply twelve", supplyInput, u"12", InRange},
    Case{"supply nine", supplyInput, u"9", InRange},
    Case{"supply just below high", supplyInput, u"14.99", InRange},
    Case{"supply with unit", supplyInput, u"12V", InRange},
    Case{"supply equal to low", supplyInput, u"8", OutOfRange},
    Case{"supply equal to high", supplyInput, u"15", OutOfRange},
    Case{"supply below", supplyInput, u"7.9", OutOfRange},
    Case{"supply above", supplyInput, u"20", OutOfRange},
    Case{"supply letters", supplyInput, u"abc", OutOfRange},
    Case{"supply empty", supplyInput, u"", Blank},
};
// Each array gets its own prefix, so these instances run the same GivesTheVerdict test as the
// millivolt, non-reading and megabyte arrays without name clashes.
INSTANTIATE_TEST_SUITE_P(Readings, ReadingCheck, ::testing::ValuesIn(readings), harnvik::testing::CaseName());

// Millivolts, compared exactly in volts: the same bounds, the same exclusive edges.
const Case millivoltReadings[] = {
    Case{"mV equal to low", volts3_6, u"2800mV", OutOfRange},
    Case{"mV just above low", volts3_6, u"2801 mV", InRange},
    Case{"mV typical", volts3_6, u"3600mV", InRange},
    Case{"mV lower-case v", volts3_6, u"3600mv", InRange},
    Case{"mV decimal comma", volts3_6, u"3600,5 mV", InRange},
    Case{"mV a fraction above low", volts3_6, u"2800.0001mV", InRange},
    Case{"mV zeros after low", volts3_6, u"2800.000 mV", OutOfRange},
    Case{"mV a fraction below high", volts3_6, u"4299.9999mV", InRange},
    Case{"mV equal to high", volts3_6, u"4300mV", OutOfRange},
    Case{"mV a fraction above high", volts3_6, u"4300.0001mV", OutOfRange},
    Case{"mV blanks around", volts3_6, u" \t3600 \tmV\t ", InRange},
    Case{"mV the slip of a unit", volts3_6, u"3.6 mV", OutOfRange},
    Case{"mV ground", ground, u"3 mV", InRange},
    Case{"mV ground just below", ground, u"299.999mV", InRange},
    Case{"mV ground equal", ground, u"300mV", OutOfRange},
    Case{"mV ground negative", ground, u"-12mV", InRange},
    Case{"mV ground leading point", ground, u".5mV", InRange},
    Case{"mV supply", supplyInput, u"12000 mV", InRange},
    Case{"mV supply equal to low", supplyInput, u"8000mV", OutOfRange},
};
INSTANTIATE_TEST_SUITE_P(Millivolts, ReadingCheck, ::testing::ValuesIn(millivoltReadings),
                         harnvik::testing::CaseName());

// Texts that are not readings fail every rule, even a rule whose range holds their digits.
const Case notReadings[] = {
    Case{"letters", volts3_6, u"abc", OutOfRange},
    Case{"letters on ground", ground, u"abc", OutOfRange},
    Case{"only blanks", ground, u" ", OutOfRange},
    Case{"only a point", ground, u".", OutOfRange},
    Case{"only a sign", ground, u"-", OutOfRange},
    Case{"only the unit", ground, u"V", OutOfRange},
    Case{"two separators", volts3_6, u"3.6.1", OutOfRange},
    Case{"thousands separator", supplyInput, u"1,000.5", OutOfRange},
    Case{"two signs", ground, u"--1", OutOfRange},
    Case{"blank after sign", ground, u"- 1", OutOfRange},
    Case{"second number", volts3_6, u"3 6", OutOfRange},
    Case{"exponent", volts3_6, u"3e0", OutOfRange},
    Case{"hex", supplyInput, u"0xA", OutOfRange},
    Case{"infinity", ground, u"-inf", OutOfRange},
    Case{"not a number", volts3_6, u"nan", OutOfRange},
    Case{"other unit", volts3_6, u"3.6kV", OutOfRange},
    Case{"megavolts", volts3_6, u"3600MV", OutOfRange},
    Case{"capital M, small v", volts3_6, u"3600Mv", OutOfRange},
    Case{"m alone", volts3_6, u"3600m", OutOfRange},
    Case{"blank inside the unit", volts3_6, u"3600m V", OutOfRange},
    Case{"m after the V", volts3_6, u"3600Vm", OutOfRange},
    Case{"two units", volts3_6, u"3.6V mV", OutOfRange},
    Case{"millivolts twice", volts3_6, u"3600mmV", OutOfRange},
    Case{"only millivolts", ground, u"mV", OutOfRange},
    Case{"millivolts first", ground, u"mV100", OutOfRange},
    Case{"unit twice", volts3_6, u"3.6VV", OutOfRange},
    Case{"unit first", volts3_6, u"V3.6", OutOfRange},
    Case{"newline after", volts3_6, u"3.6\n", OutOfRange},
    Case{"control character before", volts3_6,
         u"\x01"
         u"3.6",
         OutOfRange},
    Case{"embedded nul", volts3_6, std::u16string(u"3.6\0", 4), OutOfRange},
    Case{"no-break space", volts3_6,
         u"\u00A0"
         u"3.6",
         OutOfRange},
    Case{"fullwidth digits", volts3_6, u"\uFF13.\uFF16", OutOfRange},
    Case{"arabic-indic digit", ground, u"\u0660", OutOfRange},
    Case{"outside the basic plane", volts3_6, u"3.6\U0001F50B", OutOfRange},
    Case{"lone surrogate", volts3_6, u"3.6\xD800", OutOfRange},
    Case{"unit letter with a high byte", volts3_6, u"3.6" + std::u16string(1, char16_t{0x0156}), OutOfRange},
    Case{"digit with a high byte", ground, std::u16string(1, char16_t{0x0130}), OutOfRange},
};
// By these cases, a reading is an optional leading sign, ASCII digits with at most one point or
// comma, then an optional V, v, mV or mv, with blanks or tabs around it. Anything else, such as an
// exponent, a capital M, a unit placed first, a no-break space or non-ASCII digits, is not a
// reading and is judged OutOfRange, never Blank.
INSTANTIATE_TEST_SUITE_P(NotReadings, ReadingCheck, ::testing::ValuesIn(notReadings),
                         harnvik::testing::CaseName());

// A megabyte of pasted text: a verdict, exact, and no overflow.
constexpr std::size_t megabyte = 1 << 20;
// Each text here runs to about 1,048,576 characters; a megabyte of threes parses to the
// thousandths cap of 10^15 with beyondThousandths set, so it lies above 4.3 V. The same cap with a
// minus sign lies below 0.3 V on ground but below 8 V on supply, so it is in range on ground and
// out on supply.
const Case megabyteTexts[] = {
    {"a megabyte of threes", volts3_6, std::u16string(megabyte, u'3'), OutOfRange},
    {"a huge negative on ground", ground, u"-" + std::u16string(megabyte, u'9'), InRange},
    {"a huge negative on a range", supplyInput, u"-" + std::u16string(megabyte, u'9'), OutOfRange},
    {"a tiny positive on ground", ground, u"0." + std::u16string(megabyte, u'0') + u"1", InRange},
    {"a tiny excess over a bound", volts3_6, u"4.3" + std::u16string(megabyte, u'0') + u"1", OutOfRange},
    {"a tiny excess over low", volts3_6, u"2.8" + std::u16string(megabyte, u'0') + u"1", InRange},
    {"leading zeros", volts3_6, std::u16string(megabyte, u'0') + u"3.6", InRange},
    {"trailing blanks", volts3_6, u"3.6" + std::u16string(megabyte, u' '), InRange},
    {"letters after many digits", volts3_6, std::u16string(megabyte, u'3') + u"x", OutOfRange},
    {"control characters", volts3_6, std::u16string(megabyte, u'\x07'), OutOfRange},
    {"a megabyte of millivolts", volts3_6, std::u16string(megabyte, u'3') + u"mV", OutOfRange},
    {"a tiny fraction of a millivolt", ground, u"299." + std::u16string(megabyte, u'9') + u"mV", InRange},
    {"a tiny excess in millivolts", volts3_6, u"4300." + std::u16string(megabyte, u'0') + u"1mV", OutOfRange},
};
// For example, "4.3" followed by zeros and then a 1 keeps 4300 thousandths but sets
// beyondThousandths, which places it strictly above the 4.3 V bound.
INSTANTIATE_TEST_SUITE_P(MegabyteTexts, ReadingCheck, ::testing::ValuesIn(megabyteTexts),
                         harnvik::testing::CaseName());

// What parseReading itself makes of a text: the exact value, or nothing.
struct ParseCase {
    const char* name;
    std::u16string text;
    // Whether parseReading returns a value; the remaining fields are checked only when it does.
    bool isReading;
    // Set only for a non-zero value, so "-0" and "-0,000mV" come out as not negative.
    bool negative;
    // The magnitude in whole thousandths of a volt, with further digits dropped, for example 3600
    // for "3.6" and 2800 for "2800mV".
    std::int64_t thousandths;
    // True when any non-zero digit lies past the thousandths: "0.0001" gives 0 with the flag set,
    // while "1.2340000" gives 1234 without it.
    bool beyondThousandths;
};

// Same reason as for Case: failure output names the case instead of dumping its text.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReadingParse, ReadsTheExactValue) {
    const ParseCase& c = GetParam();
    const std::optional<Reading> reading = parseReading(c.text);
    // The ASSERT stops before the value fields are read from an empty optional.
    ASSERT_EQ(reading.has_value(), c.isReading);
    if (!reading)
        return;
    EXPECT_EQ(reading->negative, c.negative);
    EXPECT_EQ(reading->thousandths, c.thousandths);
    EXPECT_EQ(reading->beyondThousandths, c.beyondThousandths);
}

// Values at or above 10^15 thousandths are held as exactly that cap with beyondThousandths set, so
// "1000000000000000mV" is flagged although it has no fraction, while "999999999999999mV" is exact.
const ParseCase parses[] = {
    {"point", u"3.6", true, false, 3600, false},
    {"comma reads as the point", u"3,6", true, false, 3600, false},
    {"unit and blanks", u" 3.6 V ", true, false, 3600, false},
    {"negative", u"-0.5", true, true, 500, false},
    {"negative zero is zero", u"-0", true, false, 0, false},
    {"ten thousandths", u"0.0001", true, false, 0, true},
    {"zeros beyond the thousandths", u"1.2340000", true, false, 1234, false},
    {"a digit far beyond", u"1.00000000000000000000001", true, false, 1000, true},
    {"whole number", u"15", true, false, 15000, false},
    {"far above every bound", u"99999999999999999999999", true, false, 1'000'000'000'000'000, true},
    {"trailing point", u"3.", true, false, 3000, false},
    {"leading point", u".5", true, false, 500, false},
    {"nothing but a point", u".", false, false, 0, false},
    {"empty", u"", false, false, 0, false},
    {"letters", u"3.6x", false, false, 0, false},
    {"millivolts", u"2800mV", true, false, 2800, false},
    {"millivolts with a blank", u"2801 mV", true, false, 2801, false},
    {"millivolts, zeros in the fraction", u"3600.000 mV", true, false, 3600, false},
    {"millivolts with a fraction", u"3600,5mV", true, false, 3600, true},
    {"millivolts, a digit far beyond", u"1.0000000001mV", true, false, 1, true},
    {"negative millivolts", u"-12 mV", true, true, 12, false},
    {"negative zero millivolts", u"-0,000mV", true, false, 0, false},
    {"a fraction of a millivolt", u".1mV", true, false, 0, true},
    {"at the cap in millivolts", u"1000000000000000mV", true, false, 1'000'000'000'000'000, true},
    {"just below the cap in millivolts", u"999999999999999mV", true, false, 999'999'999'999'999, false},
    {"far above every bound in millivolts", u"99999999999999999999999mV", true, false, 1'000'000'000'000'000,
     true},
    {"a lone m", u"3m", false, false, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Texts, ReadingParse, ::testing::ValuesIn(parses), harnvik::testing::CaseName());

TEST(RuleDescription, SaysTheRangeInPlainWords) {
    // The bounds come back as written, each followed by " V", so "0.05" and "12.125" keep their
    // digits and are not rounded.
    EXPECT_EQ(rangeInWords(volts3_6), "between 2.8 V and 4.3 V");
    EXPECT_EQ(rangeInWords(ground), "below 0.3 V");
    EXPECT_EQ(rangeInWords(supplyInput), "between 8 V and 15 V");
    EXPECT_EQ(rangeInWords(between("0.05", "12.125")), "between 0.05 V and 12.125 V");
}

// The stored colours are compared as exact numbers, so any change to these values fails here.
TEST(StoredColours, MatchTheStatus) {
    EXPECT_EQ(colourOf(InRange), 0x00FF00U);
    EXPECT_EQ(colourOf(OutOfRange), 0x0000FFU);
    EXPECT_EQ(colourOf(Blank), 0x80000005U);
}

} // namespace
} // namespace harnvik
