/*
 * Checks, through table-driven gtest cases, how printed meter lines become MeterLine fields and
 * how those fields become captured text or a Refusal, plus the helpers around that path:
 * scaledDecimal, LineSplitter, the listing parsers, BoundedListing and the serial-port checks.
 * Data runs from a line through parseMeterLine into an optional MeterLine, then into captureFrom
 * or captureByMode. Each table is a const array of case structs fed to INSTANTIATE_TEST_SUITE_P,
 * with a PrintTo overload so that a failure shows the case name. Cases share no state; only a
 * single LineSplitter or BoundedListing carries text from one call to the next.
 */
#include "meter/capture.h"
#include "meter/sigrok_listings.h"
#include "meter/sigrok_output.h"

#include "tests/meter/ut61e_lines.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace harnvik::meter {
namespace {

using enum Coupling;

// One expected parse. When isReading is false the other fields are never compared, so they are
// left empty. voltsText is the value in plain volts with the prefix applied, and it stays empty
// for overload and for units other than volts.
struct LineCase {
    const char* name;
    std::string line;
    bool isReading;
    std::string channel;
    bool volts;
    Coupling coupling;
    bool overload;
    std::string voltsText;
};

// gtest finds this overload by argument-dependent lookup in this namespace, so a failing row
// prints its name and not the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class MeterLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(MeterLineTable, ReadsTheLine) {
    const LineCase& c = GetParam();
    const std::optional<MeterLine> reading = parseMeterLine(c.line);
    // Asserting on presence first stops the case before any field is read from an empty optional.
    ASSERT_EQ(reading.has_value(), c.isReading);
    // A line that rightly yields nothing, such as "empty" or "log line", has no fields left to
    // compare.
    if (!reading)
        return;
    EXPECT_EQ(reading->channel, c.channel);
    EXPECT_EQ(reading->volts, c.volts);
    EXPECT_EQ(reading->coupling, c.coupling);
    EXPECT_EQ(reading->overload, c.overload);
    EXPECT_EQ(reading->voltsText, c.voltsText);
}

// Lines as sigrok-cli 0.7.2 prints them, and what a pipe or a broken driver can make of them.
const LineCase lines[] = {
    {"bench meter", "P1: 3.601200 V DC", true, "P1", true, DC, false, "3.6012"},
    {"millivolts", "P1: 12.300 mV DC", true, "P1", true, DC, false, "0.0123"},
    {"negative millivolts", "P1: -500.000 mV DC", true, "P1", true, DC, false, "-0.5"},
    {"whole volts", "P1: 5.000 V DC", true, "P1", true, DC, false, "5"},
    {"microvolts", "P1: 250.0 \xC2\xB5V DC", true, "P1", true, DC, false, "0.00025"},
    {"greek mu", "P1: 250.0 \xCE\xBCV DC", true, "P1", true, DC, false, "0.00025"},
    {"kilovolts", "P1: 1.2050 kV DC", true, "P1", true, DC, false, "1205"},
    {"zero", "A1: 0.0 mV DC", true, "A1", true, DC, false, "0"},
    {"negative zero", "P1: -0.000 V DC", true, "P1", true, DC, false, "0"},
    {"demo driver", "A0: -10.0000 V DC", true, "A0", true, DC, false, "-10"},
    {"AC", "P1: 1.200000 V AC", true, "P1", true, AC, false, "1.2"},
    {"AC RMS", "P1: 1.200000 V AC RMS", true, "P1", true, AC, false, "1.2"},
    {"overload", "P1: inf \xC2\xB5V DC", true, "P1", true, DC, true, ""},
    {"negative overload", "P1: -inf V DC", true, "P1", true, DC, true, ""},
    {"not a number", "P1: nan V DC", true, "P1", true, DC, true, ""},
    {"flags after DC", "P1: 3.6 V DC HOLD AUTO MIN", true, "P1", true, DC, false, "3.6"},
    {"every flag sigrok prints", "P1: 3.6 V DC RMS HOLD MAX MIN AUTO REL AVG REF UNSTABLE 4-WIRE", true, "P1",
     true, DC, false, "3.6"},
    {"carriage return left", "P1: 3.6 V DC\r", true, "P1", true, DC, false, "3.6"},
    {"second display in hertz", "P2: 50.000 Hz", true, "P2", false, None, false, ""},
    {"ohms", "P1: 1.5 k\xE2\x84\xA6", true, "P1", false, None, false, ""},
    {"ohms beyond the prefixes", "P1: 1e23 k\xE2\x84\xA6", false, "", false, None, false, ""},
    {"decibel volts are no volts", "P1: 3.0 dBV", true, "P1", false, None, false, ""},
    {"exponent", "P1: 3.6e-3 V DC", true, "P1", true, DC, false, "0.0036"},
    {"volts without flags", "P1: 3.6 V", true, "P1", true, None, false, "3.6"},
    {"empty", "", false, "", false, None, false, ""},
    {"frame marker", "FRAME-BEGIN", false, "", false, None, false, ""},
    {"cut before the value", "P1: ", false, "", false, None, false, ""},
    {"cut inside the value", "P1: 3.6", true, "P1", false, None, false, ""},
    {"letters for a value", "P1: abc V DC", false, "", false, None, false, ""},
    {"two points", "P1: 3.6.1 V DC", false, "", false, None, false, ""},
    {"no channel", ": 3.6 V DC", false, "", false, None, false, ""},
    {"log line", "sr: scpi_tcp: Failed to connect to 127.0.0.1:5555", false, "", false, None, false, ""},
    {"huge exponent", "P1: 1e999 V DC", false, "", false, None, false, ""},
    {"exponent beyond the prefix", "P1: 1e23 kV DC", false, "", false, None, false, ""},
    {"binary noise", std::string("P1: \0\xFF\x80 V", 9), false, "", false, None, false, ""},
};
INSTANTIATE_TEST_SUITE_P(SigrokLines, MeterLineTable, ::testing::ValuesIn(lines),
                         harnvik::testing::CaseName());

struct DisplayCase {
    const char* name;
    const char* line;
    const char* display;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class MeterDisplayTable : public ::testing::TestWithParam<DisplayCase> {};

// display is the text after the channel, which is compared exactly and so includes flags and the
// original spacing.
TEST_P(MeterDisplayTable, ShowsWhatTheMeterShows) {
    const std::optional<MeterLine> reading = parseMeterLine(GetParam().line);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->display, GetParam().display);
}

// The meter's own text, except overload: "OL" with its sign, and the unit without the prefix
// sigrok prints beside inf, which comes from an earlier reading or from nowhere.
const DisplayCase displays[] = {
    {"a reading as printed", "P1: 3.601200 V DC", "3.601200 V DC"},
    {"overload in microvolts", "P1: inf \xC2\xB5V DC", "OL V DC"},
    {"negative overload", "P1: -inf V DC", "-OL V DC"},
    {"positive sign", "P1: +inf mV DC AUTO", "OL V DC AUTO"},
    {"overload in kilohms", "P1: inf k\xE2\x84\xA6", "OL \xE2\x84\xA6"},
    {"a unit that only looks prefixed", "P1: inf Hz", "OL Hz"},
    {"upper case", "P1: -INF mV", "-OL V"},
    {"without a unit", "P1: inf", "OL"},
    {"not a number is no overload", "P1: nan V DC", "nan V DC"},
};
// The overload rows show the rewrite rules. "+inf mV DC AUTO" becomes "OL V DC AUTO": the plus
// sign and the prefix are dropped and the flags kept. "-INF" matches regardless of case. nan keeps
// its printed text and is not turned into OL.
INSTANTIATE_TEST_SUITE_P(SigrokLines, MeterDisplayTable, ::testing::ValuesIn(displays),
                         harnvik::testing::CaseName());

// The decimal point is moved in the digit text itself, so no binary rounding can creep in. For
// example, "123456789.123456789" shifted by 3 becomes "123456789123.456789". Leading and trailing
// zeros are trimmed ("000.100" gives "0.1"), a bare leading point gets a 0, and empty text, a lone
// sign or a dangling exponent give nullopt.
TEST(ScaledDecimal, ShiftsTheDigitsWithoutRounding) {
    EXPECT_EQ(scaledDecimal("0.000001", -6), "0.000000000001");
    EXPECT_EQ(scaledDecimal("123456789.123456789", 3), "123456789123.456789");
    EXPECT_EQ(scaledDecimal("000.100", 0), "0.1");
    EXPECT_EQ(scaledDecimal("-7", 0), "-7");
    EXPECT_EQ(scaledDecimal(".5", 0), "0.5");
    EXPECT_EQ(scaledDecimal("", 0), std::nullopt);
    EXPECT_EQ(scaledDecimal("-", 0), std::nullopt);
    EXPECT_EQ(scaledDecimal("1e", 0), std::nullopt);
}

// Feeds every chunk to the same splitter and gathers each complete line from the callback, in
// order. Text after the last newline stays buffered inside the splitter rather than appearing in
// the result.
std::vector<std::string> split(LineSplitter& splitter, const std::vector<std::string>& chunks) {
    std::vector<std::string> result;
    for (const std::string& chunk : chunks)
        splitter.feed(chunk, [&](std::string_view line) { result.emplace_back(line); });
    return result;
}

TEST(LineSplitter, JoinsLinesCutAcrossChunks) {
    LineSplitter splitter;
    // "P1: 3.6" and "01 V DC\n" join into one line, "\r\n" ends a line without leaving the
    // carriage return, and the final "P1: 3.8" has no newline, so it is held back.
    EXPECT_EQ(split(splitter, {"P1: 3.6", "01 V DC\nP1: 3.7 V", " DC\r\n", "P1: 3.8"}),
              (std::vector<std::string>{"P1: 3.601 V DC", "P1: 3.7 V DC"}));
    // The same splitter completes the held fragment on its next feed, which shows that the buffer
    // survives between calls.
    EXPECT_EQ(split(splitter, {" V DC\n"}), std::vector<std::string>{"P1: 3.8 V DC"});
}

TEST(LineSplitter, DropsAnOverlongLineWholeAndGoesOn) {
    LineSplitter splitter;
    // The flood is one byte over the limit and arrives in two chunks, so the excess is found only
    // after part of the line is already buffered.
    const std::string flood(LineSplitter::maxLineLength + 1, 'x');
    // The overlong line runs on through "tail" up to the next newline and is dropped whole, after
    // which the following reading passes untouched.
    EXPECT_EQ(
        split(splitter, {"P1: 1 V DC\n", flood.substr(0, 100), flood.substr(100), "tail\nP1: 2 V DC\n"}),
        (std::vector<std::string>{"P1: 1 V DC", "P1: 2 V DC"}));
    EXPECT_EQ(splitter.droppedLines(), 1U);
    const std::string longest(LineSplitter::maxLineLength, 'y');
    // A line of exactly maxLineLength bytes is kept, so the limit is inclusive.
    EXPECT_EQ(split(splitter, {longest + "\n"}), std::vector<std::string>{longest});
}

// A nullopt refusal means the line was accepted and text holds the volts. With a refusal, text is
// expected empty.
struct CaptureCase {
    const char* name;
    const char* line;
    std::optional<Refusal> refusal;
    std::string text;
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureTable : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTable, WritesOnlyADcVoltageMeasuredNow) {
    const CaptureCase& c = GetParam();
    // true marks the reading as fresh; the test further down that passes false gets NoFreshReading
    // instead.
    const CaptureResult result = captureFrom(parseMeterLine(c.line), true);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.text, c.text);
}

// sigrok-cli 0.7.2 appends the meter's flags after the unit in a fixed order: AC DC RMS DIODE HOLD
// MAX MIN AUTO REL … AVG REF UNSTABLE.
const CaptureCase captureCases[] = {
    {"DC volts", "P1: 3.601200 V DC", std::nullopt, "3.6012"},
    {"autoranging", "P1: 3.6 V DC AUTO", std::nullopt, "3.6"},
    {"four-wire", "P1: 3.6 V DC 4-WIRE", std::nullopt, "3.6"},
    {"held", "P1: 3.6 V DC HOLD", Refusal::Held, ""},
    {"held while autoranging", "P1: 3.6 V DC HOLD AUTO", Refusal::Held, ""},
    {"maximum", "P1: 3.6 V DC MAX", Refusal::Maximum, ""},
    {"minimum", "P1: 3.6 V DC MIN AUTO", Refusal::Minimum, ""},
    {"average", "P1: 3.6 V DC AVG", Refusal::Average, ""},
    {"RMS", "P1: 3.6 V DC RMS", Refusal::Rms, ""},
    {"reference", "P1: 3.6 V DC REF", Refusal::Reference, ""},
    {"unstable", "P1: 3.6 V DC UNSTABLE", Refusal::Unstable, ""},
    {"AC", "P1: 3.6 V AC", Refusal::AlternatingCurrent, ""},
    {"AC RMS", "P1: 3.6 V AC RMS", Refusal::AlternatingCurrent, ""},
    {"overload", "P1: inf V DC", Refusal::Overload, ""},
    {"amperes", "P1: 3.6 A DC", Refusal::NotVolts, ""},
    {"diode test", "P1: 0.6 V DC DIODE", Refusal::Diode, ""},
    {"relative", "P1: 0.1 V DC REL", Refusal::Relative, ""},
    {"no coupling", "P1: 3.6 V", Refusal::NotDirectCurrent, ""},
    {"the dying line is an ordinary reading to the parser", "P1: 0 \xC2\xB5V DC", std::nullopt, "0"},
    {"the largest reading of any meter", "P1: 10 GV DC", std::nullopt, "10000000000"},
    {"beyond any meter", "P1: 10.001 GV DC", Refusal::BeyondAnyMeter, ""},
    {"beyond any meter by a fraction", "P1: 10000000000.000001 V DC", Refusal::BeyondAnyMeter, ""},
    {"negative beyond any meter", "P1: -12000000000 V DC", Refusal::BeyondAnyMeter, ""},
    {"where a field would saturate", "P1: 5 TV DC", Refusal::BeyondAnyMeter, ""},
    {"a mode's refusal before the value's", "P1: 5 TV DC HOLD", Refusal::Held, ""},
};
INSTANTIATE_TEST_SUITE_P(Flags, CaptureTable, ::testing::ValuesIn(captureCases),
                         harnvik::testing::CaseName());

class Ut61eLineTable : public ::testing::TestWithParam<ut61e::PrintedLine> {};

TEST_P(Ut61eLineTable, CapturesOnlyTheDcVoltage) {
    // Each row of the shared handheld table carries both expectations: the plain DC capture and
    // the capture by mode.
    const ut61e::PrintedLine& row = GetParam();
    const std::optional<MeterLine> reading = parseMeterLine(row.line);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->channel, "P1");
    const CaptureResult result = captureFrom(reading, true);
    EXPECT_EQ(result.refusal, row.refusal);
    EXPECT_EQ(result.text, row.captured);
}

TEST_P(Ut61eLineTable, CapturesWhatTheMetersModeMeasures) {
    const ut61e::PrintedLine& row = GetParam();
    const ModeCapture result = captureByMode(parseMeterLine(row.line), true);
    // A row without a kind is expected to land on DcVolts.
    EXPECT_EQ(result.kind, row.kind.value_or(ReadingKind::DcVolts));
    EXPECT_EQ(result.text, row.byMode);
    // open must be true exactly when the mode capture wrote "OL".
    EXPECT_EQ(result.open, std::string_view(row.byMode) == "OL");
    // byMode is a C string. A refusal is expected only when it is empty, so a row that mode
    // capture accepts expects no refusal even if the DC capture refused it.
    EXPECT_EQ(result.refusal, *row.byMode == '\0' ? row.refusal : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Handheld, Ut61eLineTable, ::testing::ValuesIn(ut61e::printedLines),
                         harnvik::testing::CaseName());

// The text is the value in the kind's own unit (volts or ohms), or "OL" for an open reading.
struct ModeCaptureCase {
    const char* name;
    std::string line;
    ReadingKind kind;
    std::optional<Refusal> refusal;
    std::string text;
};

void PrintTo(const ModeCaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeCaptureTable : public ::testing::TestWithParam<ModeCaptureCase> {};

TEST_P(ModeCaptureTable, SendsEachKindWhereItBelongs) {
    const ModeCaptureCase& c = GetParam();
    const ModeCapture result = captureByMode(parseMeterLine(c.line), true);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.open, c.text == "OL");
}

// Lines of other drivers than the UT61E's: what refuses a DC voltage refuses a diode or resistance
// reading too, and OL is one.
const ModeCaptureCase modeCaptures[] = {
    {"DC volts", "P1: 3.601200 V DC", ReadingKind::DcVolts, std::nullopt, "3.6012"},
    {"diode alone", "P1: 0.512 V DIODE", ReadingKind::Diode, std::nullopt, "0.512"},
    {"diode open alone", "P1: inf V DIODE", ReadingKind::Diode, std::nullopt, "OL"},
    {"the Greek omega", "P1: 1.2000 k\xCE\xA9", ReadingKind::Resistance, std::nullopt, "1200"},
    {"milliohms", "P1: 200 m\xE2\x84\xA6 AUTO", ReadingKind::Resistance, std::nullopt, "0.2"},
    {"a diode held", "P1: 512.0 mV DC DIODE HOLD", ReadingKind::Diode, Refusal::Held, ""},
    {"a diode unstable", "P1: 0.512 V DIODE UNSTABLE", ReadingKind::Diode, Refusal::Unstable, ""},
    {"a resistance relative", "P1: 0.20 \xE2\x84\xA6 AUTO REL", ReadingKind::Resistance, Refusal::Relative,
     ""},
    {"a resistance's maximum", "P1: 1.2 k\xE2\x84\xA6 MAX", ReadingKind::Resistance, Refusal::Maximum, ""},
    {"an open resistance held", "P1: inf M\xE2\x84\xA6 HOLD", ReadingKind::Resistance, Refusal::Held, ""},
    {"a negative diode", "P1: -0.002 V DIODE", ReadingKind::Diode, Refusal::Negative, ""},
    {"a negative resistance", "P1: -0.3 \xE2\x84\xA6", ReadingKind::Resistance, Refusal::Negative, ""},
    {"a negative zero is zero", "P1: -0.000 V DIODE", ReadingKind::Diode, std::nullopt, "0"},
    {"diode with AC is AC", "P1: 0.5 V AC DIODE", ReadingKind::DcVolts, Refusal::AlternatingCurrent, ""},
    {"amperes are none of the kinds", "P1: 3.6 A DC", ReadingKind::DcVolts, Refusal::NotVolts, ""},
    {"a 1 G\xE2\x84\xA6 range's full scale", "P1: 1.200000 G\xE2\x84\xA6", ReadingKind::Resistance,
     std::nullopt, "1200000000"},
    {"a resistance beyond any meter", "P1: 10.5 G\xE2\x84\xA6", ReadingKind::Resistance,
     Refusal::BeyondAnyMeter, ""},
    {"a resistance where the table would saturate", "P1: 3 T\xE2\x84\xA6", ReadingKind::Resistance,
     Refusal::BeyondAnyMeter, ""},
    {"a diode beyond any meter", "P1: 20 GV DIODE", ReadingKind::Diode, Refusal::BeyondAnyMeter, ""},
    {"a negative diode beyond any meter", "P1: -20 GV DIODE", ReadingKind::Diode, Refusal::BeyondAnyMeter,
     ""},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ModeCaptureTable, ::testing::ValuesIn(modeCaptures),
                         harnvik::testing::CaseName());

TEST(ModeCapture, RefusesWithoutAFreshReadingOfAnyKind) {
    // Passing false refuses each kind, even a reading that would otherwise be accepted, and leaves
    // the text empty.
    for (const char* line : {"P1: 3.6 V DC", "P1: 0.512 V DIODE", "P1: inf M\xE2\x84\xA6"}) {
        const ModeCapture stale = captureByMode(parseMeterLine(line), false);
        EXPECT_EQ(stale.refusal, Refusal::NoFreshReading) << line;
        EXPECT_EQ(stale.text, "") << line;
    }
    // A line that did not parse is reported the same way, as no fresh reading.
    EXPECT_EQ(captureByMode(std::nullopt, true).refusal, Refusal::NoFreshReading);
}

class Ut61eKindTable : public ::testing::TestWithParam<ut61e::PrintedLine> {};

TEST_P(Ut61eKindTable, GivesTheKindAndTheValueInItsUnit) {
    const std::optional<MeterLine> reading = parseMeterLine(GetParam().line);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->kind, GetParam().kind);
    EXPECT_EQ(reading->valueText, GetParam().valueText);
    // overload must be set exactly when the row's value is the table's overload marker of either
    // sign.
    EXPECT_EQ(reading->overload, GetParam().value == ut61e::overload || GetParam().value == -ut61e::overload);
}

INSTANTIATE_TEST_SUITE_P(Handheld, Ut61eKindTable, ::testing::ValuesIn(ut61e::printedLines),
                         harnvik::testing::CaseName());

// kind is nullopt for readings that fit none of the kinds. lastDigitPowerOfTen counts in volts or
// ohms, not in the printed prefix.
struct KindLineCase {
    const char* name;
    std::string line;
    std::optional<ReadingKind> kind;
    std::string valueText;
    int lastDigitPowerOfTen;
    std::string display;
};

void PrintTo(const KindLineCase& c, std::ostream* os) {
    *os << c.name;
}

class KindLineTable : public ::testing::TestWithParam<KindLineCase> {};

TEST_P(KindLineTable, ReadsTheKindOfTheReading) {
    const KindLineCase& c = GetParam();
    const std::optional<MeterLine> reading = parseMeterLine(c.line);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->kind, c.kind);
    EXPECT_EQ(reading->valueText, c.valueText);
    // Without a value there is no last digit, so open and no-kind rows skip that check.
    if (!c.valueText.empty()) {
        EXPECT_EQ(reading->lastDigitPowerOfTen, c.lastDigitPowerOfTen);
    }
    EXPECT_EQ(reading->display, c.display);
}

// Diode and resistance lines of sigrok-cli 0.7.2 from other drivers than the UT61E's: some set only
// DIODE, Ω may come as the Greek letter.
const KindLineCase kindLines[] = {
    {"DC volts", "P1: 3.601200 V DC", ReadingKind::DcVolts, "3.6012", -6, "3.601200 V DC"},
    {"diode with DC", "P1: 512.0 mV DC DIODE", ReadingKind::Diode, "0.512", -4, "512.0 mV DC DIODE"},
    {"diode alone", "P1: 0.512 V DIODE", ReadingKind::Diode, "0.512", -3, "0.512 V DIODE"},
    {"diode open", "P1: inf V DIODE", ReadingKind::Diode, "", 0, "OL V DIODE"},
    {"kilohms", "P1: 1.2000 k\xE2\x84\xA6 AUTO", ReadingKind::Resistance, "1200", -1,
     "1.2000 k\xE2\x84\xA6 AUTO"},
    {"the Greek omega", "P1: 1.2000 k\xCE\xA9", ReadingKind::Resistance, "1200", -1, "1.2000 k\xCE\xA9"},
    {"ohms", "P1: 820.0 \xE2\x84\xA6", ReadingKind::Resistance, "820", -1, "820.0 \xE2\x84\xA6"},
    {"milliohms", "P1: 200 m\xE2\x84\xA6 AUTO", ReadingKind::Resistance, "0.2", -3, "200 m\xE2\x84\xA6 AUTO"},
    {"megohms", "P1: 4.70 M\xE2\x84\xA6", ReadingKind::Resistance, "4700000", 4, "4.70 M\xE2\x84\xA6"},
    {"open leads", "P1: inf M\xE2\x84\xA6 AUTO", ReadingKind::Resistance, "", 0, "OL \xE2\x84\xA6 AUTO"},
    {"AC is none of the kinds", "P1: 1.2 V AC", std::nullopt, "", 0, "1.2 V AC"},
    {"AC with diode is none", "P1: 0.5 V AC DIODE", std::nullopt, "", 0, "0.5 V AC DIODE"},
    {"volts without a coupling are none", "P1: 3.6 V", std::nullopt, "", 0, "3.6 V"},
    {"hertz are none", "P2: 50.000 Hz", std::nullopt, "", 0, "50.000 Hz"},
    {"an omega with a prefix of its own", "P1: 1.2 x\xE2\x84\xA6", std::nullopt, "", 0, "1.2 x\xE2\x84\xA6"},
    {"half an omega", "P1: 1.2 k\xE2\x84", std::nullopt, "", 0, "1.2 k\xE2\x84"},
};
// Worked digits: "512.0 mV" gives value "0.512" with last digit -4, because tenths of a millivolt
// are 10^-4 V. "4.70 MΩ" gives 4 and "820.0 Ω" gives -1. AC, volts without a coupling, hertz, an
// unknown prefix and a cut-off ohm sign have no kind.
INSTANTIATE_TEST_SUITE_P(Kinds, KindLineTable, ::testing::ValuesIn(kindLines), harnvik::testing::CaseName());

TEST(Capture, RefusesWithoutAFreshReadingAndSaysEveryReason) {
    EXPECT_EQ(captureFrom(parseMeterLine("P1: 3.6 V DC"), false).refusal, Refusal::NoFreshReading);
    EXPECT_EQ(captureFrom(std::nullopt, true).refusal, Refusal::NoFreshReading);
    // The loop casts 0 through NotSettled, so it reaches every enumerator only while they are
    // numbered from zero without gaps and NotSettled stays last.
    for (int refusal = 0; refusal <= static_cast<int>(Refusal::NotSettled); ++refusal)
        EXPECT_FALSE(explain(static_cast<Refusal>(refusal)).empty()) << refusal;
}

struct LastDigitCase {
    const char* name;
    const char* line;
    int powerOfTen;
};

void PrintTo(const LastDigitCase& c, std::ostream* os) {
    *os << c.name;
}

class LastDigitTable : public ::testing::TestWithParam<LastDigitCase> {};

// The power is of the last printed digit after the prefix and exponent are applied. For example,
// "12.30 mV" gives 10^-2 times 10^-3, which is -5, and "3.6e+2 mV" gives -1 + 2 - 3, which is -2.
TEST_P(LastDigitTable, IsThePowerOfTheLastPrintedDigit) {
    const std::optional<MeterLine> reading = parseMeterLine(GetParam().line);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->lastDigitPowerOfTen, GetParam().powerOfTen);
}

const LastDigitCase lastDigitCases[] = {
    {"bench meter", "P1: 3.601200 V DC", -6},
    {"millivolts", "P1: 12.30 mV DC", -5},
    {"whole volts", "P1: 5 V DC", 0},
    {"microvolts without decimals", "P1: 0 \xC2\xB5V DC", -6},
    {"kilovolts", "P1: 1.2050 kV DC", -1},
    {"exponent", "P1: 3.60e-3 V DC", -5},
    {"positive exponent", "P1: 3.6e+2 mV DC", -2},
};
INSTANTIATE_TEST_SUITE_P(Digits, LastDigitTable, ::testing::ValuesIn(lastDigitCases),
                         harnvik::testing::CaseName());

TEST(Listings, ReadWhatSigrokCliPrints) {
    const std::vector<Driver> drivers =
        parseDriverList("Supported hardware drivers:\n"
                        "  agilent-dmm          Agilent U12xx series DMMs\n"
                        "  arachnid-labs-re-load-pro Arachnid Labs Re:load Pro\n"
                        "  uni-t-ut61e-ser      UNI-T UT61E (UT-D02 cable)\n"
                        "\n"
                        "Supported input formats:\n"
                        "  binary               Raw binary logic data\n");
    // Only the indented rows under the drivers heading count. The blank line ends the section, so
    // the input-format row is not a fourth driver.
    ASSERT_EQ(drivers.size(), 3U);
    // With no padding after a long name, the name still ends at the first space.
    EXPECT_EQ(drivers[1].name, "arachnid-labs-re-load-pro");
    EXPECT_EQ(drivers[2].description, "UNI-T UT61E (UT-D02 cable)");

    const std::vector<SerialPort> ports = parseSerialPorts(
        "Available serial/HID/BT/BLE ports:\n  /dev/ttyS0\tttyS0\n  /dev/ttyUSB0\tFT232R USB UART\n");
    ASSERT_EQ(ports.size(), 2U);
    EXPECT_EQ(ports[1].path, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].description, "FT232R USB UART");

    EXPECT_EQ(parseScanModel("The following devices were found:\n"
                             "scpi-dmm - Agilent Technologies 34405A 1.0 [S/N: MY123] with 1 channel: P1\n"),
              "Agilent Technologies 34405A 1.0");
    // The handheld's scan line, which has no serial-number bracket, yields an empty model, and so
    // does empty output.
    EXPECT_EQ(parseScanModel("uni-t-ut61e-ser - UNI-T UT61E with 1 channel: P1\n"), "");
    EXPECT_EQ(parseScanModel(""), "");
    // Without the heading, even an indented line gives no driver.
    EXPECT_EQ(parseDriverList("garbage\n  indented\n").size(), 0U);
}

// keptLines is the newline count of the kept text. cut says whether a bound was hit.
struct ListingCase {
    const char* name;
    std::vector<std::string> chunks;
    std::size_t keptLines;
    bool cut;
};

void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.name;
}

// Each line is length bytes including its newline, so count lines take count times length bytes.
std::string linesOf(std::size_t count, std::size_t length = 9) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(length - 1, 'x') + '\n';
    return text;
}

class BoundedListingTable : public ::testing::TestWithParam<ListingCase> {};

TEST_P(BoundedListingTable, KeepsWholeLinesWithinTheBound) {
    const ListingCase& c = GetParam();
    BoundedListing listing;
    bool going = true;
    for (const std::string& chunk : c.chunks)
        going = listing.append(chunk);
    EXPECT_EQ(going, !c.cut);
    EXPECT_EQ(listing.cut(), c.cut);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(listing.text(), '\n')), c.keptLines);
    // Once cut, the kept text ends on a newline, so a partial line never survives. Uncut text may
    // still end without one, as in "a\nb".
    EXPECT_TRUE(listing.text().empty() || listing.text().back() == '\n' || !c.cut);
    EXPECT_LE(listing.text().size(), BoundedListing::maxBytes);
}

constexpr std::size_t maxLines = BoundedListing::maxLines;
const std::size_t longLine = BoundedListing::maxBytes / 100;
// longLine is a hundredth of maxBytes and bytesLeft is what remains after 100 such lines, so the
// byte cases land exactly on the bound and one byte past it.
const std::size_t bytesLeft = BoundedListing::maxBytes - 100 * longLine; // after 100 long lines
// A final line of bytesLeft-1 bytes plus its newline fills maxBytes exactly and is kept, giving
// 101 lines. One byte more drops that whole line and sets cut. A line of 2·longLine+1 bytes split
// across chunks is left out whole, a single byte after maxLines lines already cuts, and chunks
// after a cut add nothing.
const ListingCase listings[] = {
    {"short", {"Supported hardware drivers:\n  demo  Demo\n"}, 2, false},
    {"a line across chunks", {"  de", "mo  Demo\n  scpi", "-dmm\n"}, 2, false},
    {"the last line without its end", {"a\nb"}, 1, false},
    {"exactly the most lines", {linesOf(maxLines)}, maxLines, false},
    {"one line more", {linesOf(maxLines + 1)}, maxLines, true},
    {"one line more, begun", {linesOf(maxLines), "x"}, maxLines, true},
    {"without end, in chunks", {linesOf(6000), linesOf(6000), linesOf(6000)}, maxLines, true},
    {"long lines up to the bytes",
     {linesOf(100, longLine), std::string(bytesLeft - 1, 'w') + '\n'},
     101,
     false},
    {"one byte beyond", {linesOf(100, longLine), std::string(bytesLeft, 'w') + '\n'}, 100, true},
    {"a line crossing the bound is left out whole",
     {linesOf(99, longLine), std::string(longLine, 'y'), std::string(longLine, 'y') + '\n'},
     99,
     true},
    {"a megabyte without a line end", {std::string(BoundedListing::maxBytes + 1, 'z')}, 0, true},
    {"nothing after the cut", {linesOf(maxLines + 1), "  more\n"}, maxLines, true},
};
INSTANTIATE_TEST_SUITE_P(Listings, BoundedListingTable, ::testing::ValuesIn(listings),
                         harnvik::testing::CaseName());

TEST(Listings, FindTheSerialPortAndWhatKeepsItClosed) {
    // The port is the conn value up to the next colon, so serialcomm settings are not included.
    // TCP connections and specs without conn give an empty path.
    EXPECT_EQ(serialPortOf("uni-t-ut61e-ser:conn=/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(serialPortOf("fluke-dmm:conn=/dev/ttyS0:serialcomm=9600/8n1"), "/dev/ttyS0");
    EXPECT_EQ(serialPortOf("scpi-dmm:conn=tcp-raw/127.0.0.1/5025"), "");
    EXPECT_EQ(serialPortOf("demo"), "");

    // An empty path reports no problem whatever the flags. With both flags false the message says
    // the port does not exist. With the first true and the second false it reports missing
    // permission and names the dialout group.
    EXPECT_EQ(serialPortProblem("", false, false), "");
    EXPECT_EQ(serialPortProblem("/dev/ttyUSB0", true, true), "");
    EXPECT_NE(serialPortProblem("/dev/ttyUSB0", false, false).find("does not exist"), std::string::npos);
    const std::string denied = serialPortProblem("/dev/ttyUSB0", true, false);
    EXPECT_NE(denied.find("No permission to open /dev/ttyUSB0"), std::string::npos);
    EXPECT_NE(denied.find("dialout"), std::string::npos);
}

} // namespace
} // namespace harnvik::meter
