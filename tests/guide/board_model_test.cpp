#include "guide/board_model.h"
#include "guide/limits.h"

#include "pin_by_field.h"

#include <gtest/gtest.h>

#include <map>

namespace harnvik {
namespace {

using testing::pin;

// The pins typed, by field name; the others stay empty.
void typeInto(BoardModel& board, const std::map<std::string_view, std::u16string>& texts) {
    for (const MeasurementPoint& point : measurementPoints) {
        const auto found = texts.find(point.field());
        board.setTyped(point, found == texts.end() ? std::u16string() : found->second, 1);
    }
}

// Readings changed since the last report saved or opened are counted, whether typed, changed or
// emptied; printing marks nothing, so only markSaved counts.
TEST(BoardModel, CountsThePinsChangedSinceTheLastSave) {
    struct Case {
        const char* name;
        std::map<std::string_view, std::u16string> saved; // none: never saved
        std::map<std::string_view, std::u16string> now;
        int unsaved;
    };
    const Case cases[] = {
        {"nothing typed, never saved", {}, {}, 0},
        {"typed, never saved", {}, {{"IC503_1", u"3.6"}, {"Q304_3", u"1"}}, 2},
        {"all saved", {{"IC503_1", u"3.6"}}, {{"IC503_1", u"3.6"}}, 0},
        {"one changed",
         {{"IC503_1", u"3.6"}, {"IC503_2", u"3"}},
         {{"IC503_1", u"3.7"}, {"IC503_2", u"3"}},
         1},
        {"one emptied", {{"IC503_1", u"3.6"}}, {}, 1},
        {"one added", {{"IC503_1", u"3.6"}}, {{"IC503_1", u"3.6"}, {"IC302_3", u" "}}, 1},
    };
    for (const Case& c : cases) {
        BoardModel board;
        typeInto(board, c.saved);
        board.markSaved();
        typeInto(board, c.now);
        EXPECT_EQ(board.unsavedCount(), c.unsaved) << c.name;
    }
}

TEST(BoardModel, UnsavedFollowsTheTextNotTheSourceAndClearForgetsTheSave) {
    BoardModel board;
    board.setCaptured(pin("IC503_1"), u"3.6", "Fluke 287", 1);
    board.markSaved();
    board.setTyped(pin("IC503_1"), u"3.6", 2); // typed over with the same text: nothing unsaved
    EXPECT_EQ(board.unsavedCount(), 0);
    board.clear();
    EXPECT_EQ(board.unsavedCount(), 0);
    board.setTyped(pin("IC503_1"), u"3.6", 3);
    EXPECT_EQ(board.unsavedCount(), 1); // the save before Clear was another board's
}

// Every consumer asks this one verdict: blank, in range, out of range, and a text that no reading
// check can read as a number.
TEST(BoardModel, GivesEachPinItsVerdict) {
    struct Case {
        std::string_view field;
        std::u16string text;
        Verdict verdict;
        ReadingStatus status;
    };
    // IC503_1 expects between 2.8 V and 4.3 V.
    const Case cases[] = {
        {"IC503_1", u"", Verdict::NotMeasured, ReadingStatus::Blank},
        {"IC503_1", u"3.6", Verdict::InRange, ReadingStatus::InRange},
        {"IC503_1", u" 3,6 V", Verdict::InRange, ReadingStatus::InRange},
        {"IC503_1", u"2.8", Verdict::OutOfRange, ReadingStatus::OutOfRange},
        {"IC503_1", u"4.30", Verdict::OutOfRange, ReadingStatus::OutOfRange},
        {"IC503_1", u"-0.1", Verdict::OutOfRange, ReadingStatus::OutOfRange},
        {"IC503_1", u"3.6 mV", Verdict::OutOfRange, ReadingStatus::OutOfRange},
        {"IC503_1", u"3600 mV", Verdict::InRange, ReadingStatus::InRange},
        {"IC503_1", u"3600 MV", Verdict::NotAReading, ReadingStatus::OutOfRange},
        {"IC503_1", u" ", Verdict::NotAReading, ReadingStatus::OutOfRange},
        {"IC503_1", u"=1+1", Verdict::NotAReading, ReadingStatus::OutOfRange},
    };
    for (const Case& c : cases) {
        BoardModel board;
        board.setTyped(pin(c.field), c.text, 1);
        EXPECT_EQ(board.verdictOf(pin(c.field)), c.verdict) << c.field;
        EXPECT_EQ(statusOf(board.verdictOf(pin(c.field))), c.status);
        EXPECT_EQ(statusOf(verdictOf(pin(c.field), c.text)), checkReading(pin(c.field).rule, c.text));
    }
}

// Only another pin is a change of selection: the prompt written again for the same pin is none.
TEST(BoardModel, SelectionChangesOnlyToAnotherPin) {
    struct Step {
        const MeasurementPoint* point;
        bool changed;
    };
    const Step steps[] = {
        {nullptr, false},        {&pin("IC503_1"), true}, {&pin("IC503_1"), false},
        {&pin("IC503_2"), true}, {nullptr, true},         {nullptr, false},
    };
    BoardModel board;
    for (const Step& step : steps) {
        EXPECT_EQ(board.select(step.point), step.changed);
        EXPECT_EQ(board.selected(), step.point);
    }
    board.clear();
    EXPECT_EQ(board.selected(), nullptr);
}

TEST(BoardModel, KeepsWhereEachReadingCameFromAndWhen) {
    BoardModel board;
    const MeasurementPoint& pin1 = pin("IC503_1");
    const MeasurementPoint& pin2 = pin("IC503_2");
    EXPECT_TRUE(board.setCaptured(pin1, u"3.6", "Agilent Technologies 34405A", 100));
    EXPECT_EQ(sourceInWords(board.entry(pin1)), "Agilent Technologies 34405A");
    EXPECT_EQ(board.entry(pin1).takenAtMs, 100);
    EXPECT_TRUE(board.setCaptured(pin1, u"3.6", "Agilent Technologies 34405A", 200)); // measured again
    EXPECT_EQ(board.entry(pin1).takenAtMs, 200);

    EXPECT_FALSE(board.followText(pin1, u"3.6", 300)); // the field's echo of the capture
    EXPECT_EQ(board.meterOf(pin1), "Agilent Technologies 34405A");
    EXPECT_TRUE(board.followText(pin1, u"3.5", 300)); // undo: the source stays
    EXPECT_EQ(board.meterOf(pin1), "Agilent Technologies 34405A");
    EXPECT_TRUE(board.setTyped(pin1, u"3.5", 400)); // typed over: the text stays, the source goes
    EXPECT_EQ(sourceInWords(board.entry(pin1)), "typed");
    EXPECT_EQ(board.entry(pin1).takenAtMs, 300);

    EXPECT_FALSE(board.restore(pin2, u"", "Fluke 287", 500)); // an empty pin has no source: nothing new
    EXPECT_EQ(board.meterOf(pin2), "");
    EXPECT_EQ(sourceInWords(board.entry(pin2)), "");
    EXPECT_TRUE(board.restore(pin2, u"1", std::string(practiceMeterSource), 500));
    EXPECT_EQ(sourceInWords(board.entry(pin2)), practiceMeterSource);
    EXPECT_EQ(board.entry(pin2).takenAtMs, 500); // the time kept with it, not the time of restoring
    EXPECT_TRUE(board.restore(pin2, u"1", std::string(practiceMeterSource), 0)); // kept with no time
    EXPECT_EQ(board.entry(pin2).takenAtMs, 0);
    EXPECT_EQ(board.filledCount(), 2);

    EXPECT_TRUE(board.setReference(u"SN 4711"));
    EXPECT_FALSE(board.setReference(u"SN 4711"));
    board.select(&pin2);
    board.clear();
    EXPECT_EQ(board.reference(), u"");
    EXPECT_EQ(board.filledCount(), 0);
    EXPECT_EQ(board.meterOf(pin2), "");
    EXPECT_EQ(board.selected(), &pin2); // the window selects pin 1 itself
}

// What comes in longer than the program holds is cut, between characters, and a meter's long name
// ends in an ellipsis.
TEST(BoardModel, HoldsEveryTextToItsLimit) {
    BoardModel board;
    const MeasurementPoint& pin1 = pin("IC503_1");
    std::u16string reading(longestReading - 1, u'3');
    reading += u"\U0001F600"; // astral: its second half would be over the limit
    board.setTyped(pin1, reading, 1);
    EXPECT_EQ(board.reading(pin1), std::u16string(longestReading - 1, u'3'));
    board.setCaptured(pin1, std::u16string(longestReading + 5, u'1'), std::string(longestMeterName + 1, 'M'),
                      1);
    EXPECT_EQ(board.reading(pin1).size(), longestReading);
    EXPECT_EQ(board.meterOf(pin1), std::string(longestMeterName - 1, 'M') + "\xE2\x80\xA6");
    board.setCaptured(pin1, u"1", std::string(longestMeterName, 'M'), 1);
    EXPECT_EQ(board.meterOf(pin1), std::string(longestMeterName, 'M'));
    board.setReference(std::u16string(longestReference + 1, u'R'));
    EXPECT_EQ(board.reference().size(), longestReference);
}

// F3 and F4 go on from the selected pin in tab order and wrap round, the selected pin itself last.
TEST(BoardModel, FindsTheNextRedAndTheNextUnmeasuredPinInTabOrder) {
    BoardModel board;
    const MeasurementPoint& first = measurementPoints.front();
    const MeasurementPoint& last = measurementPoints.back();
    EXPECT_EQ(board.nextOutOfRange(nullptr), nullptr);
    EXPECT_EQ(board.nextNotMeasured(nullptr), &first);
    EXPECT_EQ(board.nextNotMeasured(&first), &measurementPoints[1]);
    EXPECT_EQ(board.nextNotMeasured(&last), &first); // wraps

    typeInto(board, {{"IC503_1", u"9"}, {"IC503_3", u"x"}, {"IC503_2", u"3.6"}});
    EXPECT_EQ(board.nextOutOfRange(nullptr), &pin("IC503_1"));
    EXPECT_EQ(board.nextOutOfRange(&pin("IC503_1")), &pin("IC503_3")); // not a reading is red too
    EXPECT_EQ(board.nextOutOfRange(&pin("IC503_3")), &pin("IC503_1")); // round the end
    EXPECT_EQ(board.firstNotMeasured(), &pin("IC503_4"));

    board.setTyped(pin("IC503_3"), u"3.6", 2);
    board.setTyped(pin("IC503_1"), u"3.6", 2);
    EXPECT_EQ(board.nextOutOfRange(&pin("IC503_1")), nullptr); // none left
    for (const MeasurementPoint& point : measurementPoints)
        board.setTyped(point, u"1", 3);
    EXPECT_EQ(board.nextNotMeasured(&first), nullptr);
    EXPECT_EQ(board.firstNotMeasured(), nullptr);
    board.setTyped(first, u"", 4);
    EXPECT_EQ(board.nextNotMeasured(&first), &first); // the selected pin itself comes last
}

// A note is one printable line: any line break or other control character a paste brings becomes
// one blank, and the note is held to its limit between characters; notes count as unsaved until a save, and
// Clear forgets them.
TEST(BoardModel, KeepsNotesPrintableOnOneLineWithinTheirLimit) {
    struct Case {
        std::u16string typed;
        std::u16string kept;
    };
    const Case cases[] = {
        {u"C512 replaced", u"C512 replaced"},
        {u"a\r\nb", u"a b"},
        {u"a\n\nb", u"a  b"},
        {u"a\rb\u2028c\u2029d\u0085e\vf\fg", u"a b c d e f g"},
        {u"a\tb", u"a b"},
        {std::u16string(u"a\0b\u0007c\u001B[1md\u007Fe\u0080f\u009Fg", 16), u"a b c [1md e f g"},
        {u"\u00A0\u00E9\u200B", u"\u00A0\u00E9\u200B"}, // printable, if blank or of no width
        {std::u16string(longestNote + 3, u'n'), std::u16string(longestNote, u'n')},
        {std::u16string(longestNote - 1, u'n') + u"\U0001F600", std::u16string(longestNote - 1, u'n')},
        {std::u16string(longestNote - 1, u'n') + u"\r\n", std::u16string(longestNote - 1, u'n') + u" "},
    };
    for (const Case& c : cases) {
        BoardModel board;
        EXPECT_EQ(board.setNote(pin("Q304_3"), c.typed), !c.kept.empty());
        EXPECT_EQ(board.entry(pin("Q304_3")).note, c.kept);
        board.setBoardNote(c.typed);
        EXPECT_EQ(board.boardNote(), c.kept);
    }
    BoardModel board;
    board.setNote(pin("IC503_1"), u"reflowed");
    EXPECT_TRUE(board.notesUnsaved());
    EXPECT_EQ(board.unsavedCount(), 0); // readings only
    board.markSaved();
    EXPECT_FALSE(board.notesUnsaved());
    board.setBoardNote(u"second visit");
    EXPECT_TRUE(board.notesUnsaved());
    board.clear();
    EXPECT_EQ(board.entry(pin("IC503_1")).note, u"");
    EXPECT_EQ(board.boardNote(), u"");
    EXPECT_FALSE(board.notesUnsaved());
}

// Diode and resistance readings are kept beside the field's, held to the same limits, and never
// touch its text, its verdict or its count of unsaved readings.
TEST(BoardModel, KeepsTheUnpoweredReadingsApartFromTheField) {
    using enum ReadingKind;
    BoardModel board;
    const MeasurementPoint& point = pin("IC503_7");
    EXPECT_TRUE(board.setUnpoweredTyped(point, Diode, u"0.512", 10));
    EXPECT_FALSE(board.setUnpoweredTyped(point, Diode, u"0.512", 11));
    EXPECT_EQ(board.entry(point).diode, (UnpoweredReading{u"0.512", "", 10}));
    EXPECT_TRUE(board.setUnpoweredCaptured(point, Resistance, u"OL", "UNI-T UT61E", 20));
    EXPECT_TRUE(board.setUnpoweredCaptured(point, Resistance, u"OL", "UNI-T UT61E", 30)) << "measured again";
    EXPECT_EQ(board.entry(point).resistance, (UnpoweredReading{u"OL", "UNI-T UT61E", 30}));
    EXPECT_TRUE(board.setUnpoweredTyped(point, Resistance, u"OL", 40)) << "typed over: the source changes";
    EXPECT_EQ(board.entry(point).resistance, (UnpoweredReading{u"OL", "", 30}));

    EXPECT_FALSE(board.setUnpoweredTyped(point, DcVolts, u"3.6", 50));
    EXPECT_FALSE(board.setUnpoweredCaptured(point, DcVolts, u"3.6", "UNI-T UT61E", 50));
    EXPECT_FALSE(board.restoreUnpowered(point, DcVolts, u"3.6", "", 50));
    EXPECT_EQ(board.reading(point), u"");
    EXPECT_EQ(board.verdictOf(point), Verdict::NotMeasured);
    EXPECT_EQ(board.unsavedCount(), 0);
    EXPECT_EQ(board.filledCount(), 0);
    EXPECT_TRUE(board.unpoweredUnsaved());

    board.setUnpoweredTyped(point, Diode, std::u16string(longestReading + 1, u'5'), 60);
    EXPECT_EQ(board.entry(point).diode.text.size(), longestReading);
    board.setUnpoweredCaptured(point, Diode, u"0.5", std::string(longestMeterName + 10, 'm'), 70);
    EXPECT_EQ(board.entry(point).diode.meter, std::string(longestMeterName - 1, 'm') + "\xE2\x80\xA6");

    EXPECT_TRUE(board.restoreUnpowered(point, Diode, u"0.498", "Fluke 287", 0));
    EXPECT_EQ(board.entry(point).diode, (UnpoweredReading{u"0.498", "Fluke 287", 0}));
    EXPECT_FALSE(board.restoreUnpowered(point, Diode, u"0.498", "Fluke 287", 0));
    EXPECT_TRUE(board.restoreUnpowered(point, Diode, u"", "Fluke 287", 80));
    EXPECT_EQ(board.entry(point).diode, UnpoweredReading{}) << "an empty text has no source and no time";

    board.markSaved();
    EXPECT_FALSE(board.unpoweredUnsaved());
    EXPECT_EQ(board.unpoweredUnsavedCount(), 0);
    board.setUnpoweredTyped(pin("Q304_1"), Resistance, u"1.2k", 90);
    board.setUnpoweredTyped(pin("Q304_1"), Diode, u"OL", 90);
    board.setUnpoweredTyped(point, Resistance, u"0.2", 90);
    EXPECT_TRUE(board.unpoweredUnsaved());
    EXPECT_EQ(board.unpoweredUnsavedCount(), 3);
    board.clear();
    EXPECT_EQ(board.entry(point).resistance, UnpoweredReading{});
    EXPECT_FALSE(board.unpoweredUnsaved());
}

TEST(BoardModel, SaysEveryVerdictInWords) {
    EXPECT_EQ(verdictInWords(Verdict::NotMeasured), "not measured");
    EXPECT_EQ(verdictInWords(Verdict::InRange), "in range");
    EXPECT_EQ(verdictInWords(Verdict::OutOfRange), "out of range");
    EXPECT_EQ(verdictInWords(Verdict::NotAReading), "not a reading");
}

// A pin's readings are compared with the known-good boards chosen, each kind with its own value;
// Clear keeps the boards, which belong to no one board.
TEST(BoardModel, ComparesEachKindWithTheKnownGoodBoards) {
    std::array<KnownGoodBoard, 2> good{};
    good[0].reference = u"SN 12";
    good[1].reference = u"SN 40";
    for (KnownGoodBoard& board : good) {
        board.text(pin("IC503_1"), ReadingKind::DcVolts) = u"3.58";
        board.text(pin("IC503_1"), ReadingKind::Diode) = u"0.500";
    }
    BoardModel board;
    board.setKnownGood(KnownGoodSet(good), {u"/r/sn12.csv", u"/r/sn40.csv"});
    EXPECT_EQ(board.knownGoodFiles().size(), 2U);
    EXPECT_FALSE(board.comparisonOf(pin("IC503_1"), ReadingKind::DcVolts)); // nothing measured

    board.setTyped(pin("IC503_1"), u"3.16", 1);
    board.setUnpoweredTyped(pin("IC503_1"), ReadingKind::Diode, u"505 mV", 1);
    board.setUnpoweredTyped(pin("IC503_1"), ReadingKind::Resistance, u"1k", 1);
    const std::optional<Comparison> dc = board.comparisonOf(pin("IC503_1"), ReadingKind::DcVolts);
    ASSERT_TRUE(dc);
    EXPECT_FALSE(dc->agrees);
    const std::optional<Comparison> diode = board.comparisonOf(pin("IC503_1"), ReadingKind::Diode);
    ASSERT_TRUE(diode);
    EXPECT_TRUE(diode->agrees);
    EXPECT_FALSE(board.comparisonOf(pin("IC503_1"), ReadingKind::Resistance)); // no known-good value
    EXPECT_EQ(board.textOf(pin("IC503_1"), ReadingKind::Diode), u"505 mV");

    board.setUnpoweredTyped(pin("IC503_1"), ReadingKind::Diode, u"diode", 2);
    EXPECT_FALSE(board.comparisonOf(pin("IC503_1"), ReadingKind::Diode)); // not a reading
    board.clear();
    EXPECT_FALSE(board.knownGood().empty());
}

// A snapshot taken back into another model gives the same board, in one step, and says what changed;
// the selection and what was saved stay, and a snapshot without known-good boards leaves the chosen.
TEST(BoardSnapshot, TakenBackGivesTheSameBoard) {
    BoardModel board;
    board.setTyped(pin("IC503_1"), u" 3,6 V", 10);
    board.setCaptured(pin("IC503_2"), u"3.7", "Fluke 287", 20);
    board.setNote(pin("IC503_4"), u"no pad");
    board.setUnpoweredCaptured(pin("Q304_1"), ReadingKind::Diode, u"0.52", "UT61E", 30);
    board.setUnpoweredTyped(pin("Q304_2"), ReadingKind::Resistance, u"OL", 40);
    board.setReference(u"SN 4711");
    board.setBoardNote(u"came in dead");
    KnownGoodBoard good;
    good.reference = u"SN 12";
    good.text(pin("IC503_1"), ReadingKind::DcVolts) = u"3.58";
    board.setKnownGood(KnownGoodSet(std::vector{good}), {u"/r/sn12.csv"});
    const BoardSnapshot taken = board.snapshot();
    EXPECT_EQ(taken.meters[pin("IC503_2").index()], "Fluke 287");
    EXPECT_EQ(taken.diodeTakenAtMs[pin("Q304_1").index()], 30);

    BoardModel other;
    other.select(&pin("IC507_3"));
    other.setTyped(pin("IC503_3"), u"9", 5);
    other.markSaved();
    const SnapshotChanges changes = other.restore(taken);
    EXPECT_EQ(other.snapshot(), taken);
    EXPECT_EQ(other.selected(), &pin("IC507_3"));
    EXPECT_EQ(other.unsavedCount(), 3); // IC503_1 and _2 filled, IC503_3 emptied
    for (const MeasurementPoint& point : measurementPoints) {
        const bool reading =
            point.field() == "IC503_1" || point.field() == "IC503_2" || point.field() == "IC503_3";
        EXPECT_EQ(changes.readings[point.index()], reading) << point.field();
        EXPECT_EQ(changes.notes[point.index()], point.field() == "IC503_4") << point.field();
        EXPECT_EQ(changes.diodes[point.index()], point.field() == "Q304_1") << point.field();
        EXPECT_EQ(changes.resistances[point.index()], point.field() == "Q304_2") << point.field();
    }
    EXPECT_TRUE(changes.reference && changes.boardNote && changes.knownGood);

    BoardSnapshot withoutKnownGood = taken;
    withoutKnownGood.knownGoodBoards.clear();
    withoutKnownGood.knownGoodFiles.clear();
    const SnapshotChanges again = other.restore(withoutKnownGood);
    EXPECT_FALSE(again.knownGood || again.reference || again.boardNote);
    EXPECT_EQ(other.knownGoodFiles(), std::vector<std::u16string>{u"/r/sn12.csv"});
}

} // namespace
} // namespace harnvik
