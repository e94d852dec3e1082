/*
 * Tests BoardRecord, which keeps the texts last saved so it can count readings changed since then,
 * the meter each reading came from, and a reference text. fieldsHolding turns a field-to-text map
 * into the callback that both markSaved and unsavedCount take, so a table of cases can drive them.
 * A second test follows meter names through setCaptured, setTyped and clear.
 */
#include "guide/board_record.h"

#include <gtest/gtest.h>

#include <map>

namespace harnvik {
namespace {

// What the fields hold, by field name; the others are empty.
BoardRecord::FieldText fieldsHolding(const std::map<std::string_view, std::u16string>& texts) {
    // The map is captured by value, so the callable stays valid after the temporary map each test
    // passes in is gone; a field not in the map reads as empty text.
    return [texts](const MeasurementPoint& point) {
        const auto found = texts.find(point.field());
        return found == texts.end() ? std::u16string() : found->second;
    };
}

// Readings changed since the last save are counted, whether typed, changed or emptied.
TEST(BoardRecord, CountsTheReadingsChangedSinceTheLastSave) {
    struct Case {
        const char* name;
        std::map<std::string_view, std::u16string> saved; // none: never saved
        std::map<std::string_view, std::u16string> now;
        int unsaved;
    };
    // The last case shows that a field holding only a blank counts as changed against a field
    // never saved, so a blank is not taken as empty.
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
        BoardRecord record;
        // Every case calls markSaved, so an empty saved map has to count the same as never saving,
        // as the first two cases need.
        record.markSaved(fieldsHolding(c.saved));
        EXPECT_EQ(record.unsavedCount(fieldsHolding(c.now)), c.unsaved) << c.name;
    }
}

TEST(BoardRecord, SaysWhereAReadingCameFromAndForgetsItAllOnClear) {
    BoardRecord record;
    const MeasurementPoint& pin1 = measurementPoints[0];
    const MeasurementPoint& pin2 = measurementPoints[1];
    record.setCaptured(pin1, "Agilent Technologies 34405A");
    record.setReference(u"SN 4711");
    record.markSaved(fieldsHolding({{"IC503_1", u"3.6"}}));
    EXPECT_EQ(sourceInWords(u"3.6", record.meterOf(pin1)), "Agilent Technologies 34405A");
    EXPECT_EQ(sourceInWords(u"3.6", record.meterOf(pin2)), "typed");
    EXPECT_EQ(sourceInWords(u"", record.meterOf(pin1)), ""); // a blank field came from nowhere

    record.setTyped(pin1);
    EXPECT_EQ(record.meterOf(pin1), "");
    record.setCaptured(pin2, "Fluke 287");
    record.clear();
    EXPECT_EQ(record.meterOf(pin2), "");
    EXPECT_EQ(record.reference(), u"");
    // Clearing also forgets the saved texts, so a field that matched them counts as unsaved again.
    EXPECT_EQ(record.unsavedCount(fieldsHolding({{"IC503_1", u"3.6"}})), 1);
}

} // namespace
} // namespace harnvik
