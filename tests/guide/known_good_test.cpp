/*
 * Tests the known-good set, built from boards read from saved reports and kept one per reference.
 * For each point and kind, the kept texts give a median, a board count and a spread. compare
 * judges a reading against a known-good value by a limit that depends on the kind, and the words
 * functions turn values, spreads and comparisons into the text shown. Helpers build boards from
 * field, kind and text triples, so each case reads like the texts typed on the good boards.
 */
#include "guide/known_good.h"

#include "tests/guide/kind_values.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace harnvik {
namespace {

using enum ReadingKind;

using namespace kind_values;
// Spread when no board is open: halfMicros is the largest value minus the smallest.
Spread across(std::int64_t halfMicros) {
    return {.halfMicros = halfMicros, .someOpen = false, .allOpen = false, .smallest = std::nullopt};
}
// Spread when some boards are open and some are not: it runs from the smallest value up to open.
Spread fromToOpen(KindValue smallest) {
    return {.halfMicros = 0, .someOpen = true, .allOpen = false, .smallest = smallest};
}
Spread allOpen() {
    return {.halfMicros = 0, .someOpen = false, .allOpen = true, .smallest = std::nullopt};
}

// The field must name a measurement point, because the result of the lookup is dereferenced
// without a check.
const MeasurementPoint& pointNamed(std::string_view field) {
    return *pointByField(field);
}

// Each triple assigns one text through text(point, kind), the slot for that point and kind on the
// board.
KnownGoodBoard board(std::u16string reference, std::int64_t savedAtMs,
                     std::initializer_list<std::tuple<std::string_view, ReadingKind, std::u16string>> texts) {
    KnownGoodBoard good;
    good.reference = std::move(reference);
    good.savedAtMs = savedAtMs;
    for (const auto& [field, kind, text] : texts)
        good.text(pointNamed(field), kind) = text;
    return good;
}

// One board per text, all on IC503 pin 7's resistance.
KnownGoodSet resistances(std::initializer_list<std::u16string> texts) {
    std::vector<KnownGoodBoard> boards;
    int number = 1;
    // References run SN 1, SN 2 and so on by adding to the character '0', which stays a digit only
    // for the first nine texts. All boards share savedAtMs 1 but differ in reference, so none
    // replaces another.
    for (const std::u16string& text : texts)
        boards.push_back(board(u"SN " + std::u16string(1, static_cast<char16_t>(u'0' + number++)), 1,
                               {{"IC503_7", Resistance, text}}));
    return KnownGoodSet(boards);
}

struct MedianCase {
    const char* name;
    std::initializer_list<std::u16string> texts;
    KindValue median;
    int boards;
    Spread spread;
};

void PrintTo(const MedianCase& c, std::ostream* os) {
    *os << c.name;
}

class KnownGoodMedian : public ::testing::TestWithParam<MedianCase> {};

TEST_P(KnownGoodMedian, RanksOpenAboveEveryValueAndTakesTheLowerMiddle) {
    const KnownGoodSet set = resistances(GetParam().texts);
    const std::optional<KnownGoodValue>& known = set.value(pointNamed("IC503_7"), Resistance);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(known->median, GetParam().median);
    EXPECT_EQ(known->boards, GetParam().boards);
    EXPECT_EQ(known->spread, GetParam().spread);
}

// OL, 5M and 1k sort as 1k, 5M, OL, since open ranks above every value, so the middle is 5M and
// the spread runs from 1k to open. With the four texts 10, 20, 30 and 40, the lower middle, 20, is
// taken.
const MedianCase medianCases[] = {
    {"one board", {u"1.2k"}, value(1200 * unit), 1, across(0)},
    {"odd count, unordered", {u"1.3k", u"1.1k", u"1.2k"}, value(1200 * unit), 3, across(200 * unit)},
    {"even count takes the lower middle",
     {u"40", u"10", u"30", u"20"},
     value(20 * unit),
     4,
     across(30 * unit)},
    {"open above every value",
     {u"OL", u"5M", u"1k"},
     value(5'000'000 * unit),
     3,
     fromToOpen(value(1000 * unit))},
    {"open is the median of three with two open",
     {u"OL", u"1k", u"ol"},
     open,
     3,
     fromToOpen(value(1000 * unit))},
    {"even count with open takes the lower middle",
     {u"OL", u"1k"},
     value(1000 * unit),
     2,
     fromToOpen(value(1000 * unit))},
    {"all open", {u"OL", u"OL"}, open, 2, allOpen()},
    {"texts that are no readings are left out",
     {u"1k", u"broken", u"", u"3k"},
     value(1000 * unit),
     2,
     across(2000 * unit)},
};
INSTANTIATE_TEST_SUITE_P(Medians, KnownGoodMedian, ::testing::ValuesIn(medianCases),
                         harnvik::testing::CaseName());

TEST(KnownGoodSet, CountsAReferenceOnceByItsNewestReportAndWarnsOfRedPins) {
    // SN 12 saved at 300 beats its copy saved at 200. Of the two SN 40 reports saved at 100, the
    // later one in the list wins. Boards without a reference are told apart by file name, and both
    // count.
    const std::vector<KnownGoodBoard> boards{
        board(u"SN 12", 300, {{"IC503_1", DcVolts, u"3.5"}, {"IC503_7", DcVolts, u"9"}}),
        board(u"SN 40", 100, {{"IC503_1", DcVolts, u"3.6"}}),
        board(u"SN 12", 200, {{"IC503_1", DcVolts, u"1.0"}, {"IC503_2", DcVolts, u"1.0"}}), // older
        board(u"SN 77", 100, {{"IC503_1", DcVolts, u"3.7"}, {"IC503_2", DcVolts, u"noise"}}),
        board(u"SN 40", 100, {{"IC503_1", DcVolts, u"3.65"}}), // as new: the later one counts
        board(u"", 50, {{"IC503_1", Diode, u"0.5"}}),
    };
    const KnownGoodBoard& unnamed = boards.back();
    // all adds a second copy of the unnamed board, with its own file name.
    std::vector<KnownGoodBoard> all = boards;
    all.back().fileName = u"good.csv";
    all.push_back(unnamed);
    all.back().fileName = u"other.csv";
    const KnownGoodSet set(all);

    // Names follow the position of each kept board, so SN 40, whose kept report comes later in the
    // list, appears after SN 77.
    EXPECT_EQ(set.names(),
              (std::vector<std::u16string>{u"SN 12", u"SN 77", u"SN 40", u"good.csv", u"other.csv"}));
    const std::optional<KnownGoodValue>& dc = set.value(pointNamed("IC503_1"), DcVolts);
    ASSERT_TRUE(dc.has_value());
    EXPECT_EQ(dc->boards, 3);
    // DC at IC503_1 keeps 3.5, 3.7 and 3.65 V; sorted, the middle is 3.65 V.
    EXPECT_EQ(dc->median, value(3650 * milli));
    EXPECT_FALSE(set.value(pointNamed("IC503_2"), DcVolts).has_value())
        << "the older SN 12 is left out, noise too";
    EXPECT_EQ(set.value(pointNamed("IC503_1"), Diode)->boards, 2);
    // The one warning comes from the 9 V that SN 12 reads on pin 7.
    EXPECT_EQ(set.warnings(), (std::vector<std::string>{"SN 12 reads IC503 pin 7 out of range"}));
    EXPECT_EQ(knownGoodSetInWords(set), "known good: 5 boards: SN 12, SN 77, SN 40, good.csv, other.csv");
    EXPECT_EQ(knownGoodSetInWords(KnownGoodSet(std::span(all).first(1))), "known good: 1 board: SN 12");
    EXPECT_EQ(knownGoodSetInWords(KnownGoodSet()), "known good: none");
    // The second argument caps how many names are listed; the rest are counted as more.
    EXPECT_EQ(knownGoodSetInWords(set, 2), "known good: 5 boards: SN 12, SN 77 and 3 more");
    EXPECT_EQ(knownGoodSetInWords(set, 5), "known good: 5 boards: SN 12, SN 77, SN 40, good.csv, other.csv");

    // The boards it keeps make the same set again: values, names and warnings, without the noise.
    const KnownGoodSet again(set.boards());
    EXPECT_EQ(again.names(), set.names());
    EXPECT_EQ(again.warnings(), set.warnings());
    for (const MeasurementPoint& point : measurementPoints) {
        for (const ReadingKindRow& row : readingKinds) {
            const std::optional<KnownGoodValue>& before = set.value(point, row.kind);
            const std::optional<KnownGoodValue>& after = again.value(point, row.kind);
            ASSERT_EQ(after.has_value(), before.has_value()) << point.field();
            if (before) {
                EXPECT_EQ(after->median, before->median);
                EXPECT_EQ(after->boards, before->boards);
                EXPECT_EQ(after->spread, before->spread);
            }
        }
    }
    // boards() keeps the order of names(). Index 1 is SN 77, whose noise on IC503_2 comes back as
    // empty text, and index 3 is the first unnamed board.
    EXPECT_EQ(set.boards()[1].text(pointNamed("IC503_2"), DcVolts), u"");
    EXPECT_EQ(set.boards()[3].fileName, u"good.csv");
}

struct LimitCase {
    const char* name;
    ReadingKind kind;
    KindValue reading;
    KindValue knownGood;
    bool agrees;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class KnownGoodLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(KnownGoodLimit, AgreesUpToItsEdge) {
    const LimitCase& c = GetParam();
    // Known 5000 mV gives 2 % = 100 mV, above the 20 mV floor, so 5100 mV agrees. Known 300 mV
    // gives 6 mV, so the floor rules and 320 mV agrees. Resistance of 10 Ω gives 0.5 Ω against the
    // 2 Ω floor. A negative known-good value takes its percentage from its size.
    EXPECT_EQ(compare(c.kind, c.reading, c.knownGood).agrees, c.agrees);
}

// DC max(2 %, 20 mV); diode max(3 %, 15 mV); resistance max(5 %, 2 Ω). A half-millionth above an
// edge is a digit beyond the millionth.
const LimitCase limitCases[] = {
    {"DC at 2 % above", DcVolts, value(5100 * milli), value(5000 * milli), true},
    {"DC just beyond 2 %", DcVolts, value(5100 * milli + 1), value(5000 * milli), false},
    {"DC at 2 % below", DcVolts, value(4900 * milli), value(5000 * milli), true},
    {"DC at the 20 mV floor", DcVolts, value(320 * milli), value(300 * milli), true},
    {"DC beyond the 20 mV floor", DcVolts, value(320 * milli + 1), value(300 * milli), false},
    {"DC around zero", DcVolts, value(-20 * milli), value(0), true},
    {"DC of a negative known-good value", DcVolts, value(-5100 * milli), value(-5000 * milli), true},
    {"diode at 15 mV", Diode, value(415 * milli), value(400 * milli), true},
    {"diode beyond 15 mV", Diode, value(415 * milli + 1), value(400 * milli), false},
    {"diode at 3 %", Diode, value(1030 * milli), value(1000 * milli), true},
    {"diode beyond 3 %", Diode, value(1030 * milli + 1), value(1000 * milli), false},
    {"a shorted diode", Diode, value(0), value(512 * milli), false},
    {"resistance at 2 ohms", Resistance, value(12 * unit), value(10 * unit), true},
    {"resistance beyond 2 ohms", Resistance, value(12 * unit + 1), value(10 * unit), false},
    {"resistance at 5 %", Resistance, value(1050 * unit), value(1000 * unit), true},
    {"resistance beyond 5 %", Resistance, value(950 * unit - 1), value(1000 * unit), false},
    {"resistance far above", Resistance, value(2'000'000'000'000'000'001), value(1), false},
    {"open against open", Resistance, open, open, true},
    {"open against a value", Resistance, open, value(1000 * unit), false},
    {"a value against open", Diode, value(512 * milli), open, false},
};
INSTANTIATE_TEST_SUITE_P(Limits, KnownGoodLimit, ::testing::ValuesIn(limitCases),
                         harnvik::testing::CaseName());

TEST(KnownGoodComparison, GivesTheDeviationAbsoluteAndInPercent) {
    // Deviation is the reading minus the known-good value: 3160 - 3580 = -420 mV, and -420 / 3580
    // is -11.73 %, written to one decimal.
    const Comparison lower = compare(DcVolts, value(3160 * milli), value(3580 * milli));
    EXPECT_EQ(lower.deviationHalfMicros, -420 * milli);
    ASSERT_TRUE(lower.deviationPercent.has_value());
    EXPECT_NEAR(*lower.deviationPercent, -11.73, 0.01);
    EXPECT_EQ(percentInWords(*lower.deviationPercent), "-11.7 %");
    // There is no percent against a zero known-good value, and no absolute deviation when the
    // reading is open.
    EXPECT_FALSE(compare(DcVolts, value(10 * milli), value(0)).deviationPercent.has_value());
    EXPECT_FALSE(compare(Resistance, open, value(unit)).deviationHalfMicros.has_value());
}

struct SaidCase {
    const char* name;
    ReadingKind kind;
    std::initializer_list<std::u16string> knownGood;
    std::u16string reading;
    std::string words;
};

void PrintTo(const SaidCase& c, std::ostream* os) {
    *os << c.name;
}

class KnownGoodWords : public ::testing::TestWithParam<SaidCase> {};

TEST_P(KnownGoodWords, SayTheComparison) {
    const SaidCase& c = GetParam();
    std::vector<KnownGoodBoard> boards;
    // Each text becomes its own board, with reference SN followed by the text.
    for (const std::u16string& text : c.knownGood)
        boards.push_back(board(u"SN " + text, 1, {{"IC503_7", c.kind, text}}));
    const KnownGoodSet set(boards);
    // Both dereferences need the known-good texts to give a value and the reading to parse, which
    // every case below does.
    EXPECT_EQ(comparisonInWords(c.kind, *set.value(pointNamed("IC503_7"), c.kind),
                                *parseKindReading(c.kind, c.reading)),
              c.words);
}

// The median of 3.58, 3.6 and 3.5 is 3.58, so 3.16 reads 0.42 V lower. 3.59 is 10 mV off, inside
// the 20 mV floor, hence within the limit. 0.6 against 0.512 is 88 mV, beyond both 15 mV and 3 %,
// so that phrase is missing. 2 MΩ minus 20 Ω is 1'999'980 Ω, written 1.99998 MΩ.
const SaidCase saidCases[] = {
    {"lower",
     DcVolts,
     {u"3.58", u"3.6", u"3.5"},
     u"3.16",
     "3.58 V on the known-good boards (3); this reads 0.42 V lower"},
    {"higher", Diode, {u"0.512"}, u"0.6", "0.512 V on the known-good boards (1); this reads 0.088 V higher"},
    {"within the limit",
     DcVolts,
     {u"3.58"},
     u"3.59",
     "3.58 V on the known-good boards (1); this reads 0.01 V higher, within the limit"},
    {"the same", Diode, {u"0.512"}, u"512 mV", "0.512 V on the known-good boards (1); this reads the same"},
    {"kilohms",
     Resistance,
     {u"4.7k", u"4.8k"},
     u"1.2k",
     "4.7 k\xE2\x84\xA6 on the known-good boards (2); this reads 3.5 k\xE2\x84\xA6 lower"},
    {"megohms against ohms",
     Resistance,
     {u"2M"},
     u"20",
     "2 M\xE2\x84\xA6 on the known-good boards (1); this reads 1.99998 M\xE2\x84\xA6 lower"},
    {"open on both", Resistance, {u"OL"}, u"ol", "OL (open) on the known-good boards (1); this reads OL too"},
    {"open on the good boards",
     Diode,
     {u"OL"},
     u"0.2",
     "OL (open) on the known-good boards (1); this reads 0.2 V"},
    {"open on this board",
     Resistance,
     {u"820"},
     u"OL",
     "820 \xE2\x84\xA6 on the known-good boards (1); this reads OL (open)"},
};
INSTANTIATE_TEST_SUITE_P(Words, KnownGoodWords, ::testing::ValuesIn(saidCases), harnvik::testing::CaseName());

// A pin's text as typed: words only where the set has a value of that kind and the text reads as one.
TEST(KnownGoodWords, SayAPinsTextOnlyWhenBothAreThere) {
    const KnownGoodSet set(std::vector{board(u"SN 12", 1, {{"IC503_7", DcVolts, u"3.58"}})});
    const MeasurementPoint& pin7 = pointNamed("IC503_7");
    // The text is parsed first, so a leading blank, a decimal comma and the unit are accepted. An
    // empty string comes back for a text that does not parse, no value of this kind, no value at
    // this point, or an empty set.
    EXPECT_EQ(comparisonInWords(set, pin7, DcVolts, u" 3,16 V"),
              "3.58 V on the known-good boards (1); this reads 0.42 V lower");
    EXPECT_EQ(comparisonInWords(set, pin7, DcVolts, u"probe slipped"), "");
    EXPECT_EQ(comparisonInWords(set, pin7, DcVolts, u""), "");
    EXPECT_EQ(comparisonInWords(set, pin7, Diode, u"0.5"), "");
    EXPECT_EQ(comparisonInWords(set, pointNamed("IC503_6"), DcVolts, u"3.16"), "");
    EXPECT_EQ(comparisonInWords(KnownGoodSet(), pin7, DcVolts, u"3.16"), "");
}

TEST(KnownGoodWords, SayTheSpread) {
    // across(20 mV) writes only the width; the two open forms name OL (open) instead of a width.
    EXPECT_EQ(spreadInWords(DcVolts, across(20 * milli)), "0.02 V");
    EXPECT_EQ(spreadInWords(Resistance, fromToOpen(value(1200 * unit))),
              "from 1.2 k\xE2\x84\xA6 to OL (open)");
    EXPECT_EQ(spreadInWords(Diode, allOpen()), "all OL (open)");
    EXPECT_EQ(differsMarker, "differs from the known-good boards");
}

} // namespace
} // namespace harnvik
