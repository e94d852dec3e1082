/*
 * Checks the static table of 45 measurement points in 8 component groups. It covers unique names,
 * the order the points are visited in, each group's pins, frame, caption and board view, the names
 * and labels built from a designator and a pin, and the exact-match lookups by field and by
 * designator. The tests reach the table only through measurementPoints, pointGroups, pointsOf,
 * pointByField and groupByDesignator. Several tests compare a point's index() and group() with
 * positions and addresses in those arrays, so reordering either array changes what they expect.
 */
#include "guide/measurement_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace harnvik {
namespace {

TEST(MeasurementTable, NamesAreUnique) {
    // Each kind of name gets its own set, because a field, prompt or picture name only has to be
    // unique among its own kind; insert(...).second is false on a duplicate, and the streamed name
    // shows which one collided.
    std::set<std::string_view> fields, prompts, pictures;
    for (const MeasurementPoint& point : measurementPoints) {
        EXPECT_TRUE(fields.insert(point.field()).second) << point.field();
        EXPECT_TRUE(prompts.insert(point.prompt()).second) << point.prompt();
        EXPECT_TRUE(pictures.insert(point.pinPicture()).second) << point.pinPicture();
    }
    // 45 is the 8 pins of each of the four eight-pin ICs, plus 6 on IC502, 3 on Q304 and 2 each on
    // IC303 and IC302.
    EXPECT_EQ(fields.size(), 45U);
}

// Each component's points, named as the prompt line names them, against the pin lists of the board.
TEST(MeasurementTable, EachComponentHoldsItsPinsInTabOrder) {
    // The order of this list is the tab order: the points run group after group in this sequence,
    // so joining the prompts gives the sequence that index() counts along.
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> expected{
        {"IC503",
         {"Measure Pin 1 on IC503", "Measure Pin 2 on IC503", "Measure Pin 3 on IC503",
          "Measure Pin 4 on IC503", "Measure Pin 5 on IC503", "Measure Pin 6 on IC503",
          "Measure Pin 7 on IC503", "Measure Pin 8 on IC503"}},
        {"IC521",
         {"Measure Pin 1 on IC521", "Measure Pin 2 on IC521", "Measure Pin 3 on IC521",
          "Measure Pin 4 on IC521", "Measure Pin 5 on IC521", "Measure Pin 6 on IC521",
          "Measure Pin 7 on IC521", "Measure Pin 8 on IC521"}},
        {"IC506",
         {"Measure Pin 1 on IC506", "Measure Pin 2 on IC506", "Measure Pin 3 on IC506",
          "Measure Pin 4 on IC506", "Measure Pin 5 on IC506", "Measure Pin 6 on IC506",
          "Measure Pin 7 on IC506", "Measure Pin 8 on IC506"}},
        {"IC507",
         {"Measure Pin 1 on IC507", "Measure Pin 2 on IC507", "Measure Pin 3 on IC507",
          "Measure Pin 4 on IC507", "Measure Pin 5 on IC507", "Measure Pin 6 on IC507",
          "Measure Pin 7 on IC507", "Measure Pin 8 on IC507"}},
        {"IC502",
         {"Measure Pin 1 on IC502", "Measure Pin 2 on IC502", "Measure Pin 3 on IC502",
          "Measure Pin 9 on IC502", "Measure Pin 12 on IC502", "Measure Pin 18 on IC502"}},
        {"Q304", {"Measure Pin 1 on Q304", "Measure Pin 2 on Q304", "Measure Pin 3 on Q304"}},
        {"IC303", {"Measure Pin 1 on IC303", "Measure Pin 3 on IC303"}},
        {"IC302", {"Measure Pin 1 on IC302", "Measure Pin 3 on IC302"}},
    };
    std::vector<std::string_view> tabOrder;
    for (const auto& [designator, prompts] : expected) {
        // The lookup result is dereferenced directly, so every designator listed here must exist
        // in the table.
        const PointGroup& group = *groupByDesignator(designator);
        std::vector<std::string_view> held;
        // pointsOf yields a group's points in the same order in which they appear in tab order.
        for (const MeasurementPoint& point : pointsOf(group)) {
            held.push_back(point.prompt());
            // Compared by address, so each point's group() must be the very PointGroup held in the
            // table, not an equal copy.
            EXPECT_EQ(&point.group(), &group);
        }
        EXPECT_EQ(held, prompts) << designator;
        // The box name is the designator followed by "_Box", for example "Q304_Box".
        EXPECT_EQ(group.box, std::string(designator) + "_Box");
        tabOrder.insert(tabOrder.end(), prompts.begin(), prompts.end());
    }
    // The ASSERT ends the test before tabOrder is indexed by point.index() with counts that do not
    // match.
    ASSERT_EQ(tabOrder.size(), measurementPoints.size());
    // index() is the zero-based position in tab order, so IC502's first point follows the 32
    // points of the four eight-pin ICs and has index 32.
    for (const MeasurementPoint& point : measurementPoints)
        EXPECT_EQ(point.prompt(), tabOrder[point.index()]);
}

TEST(MeasurementTable, ComponentsPinsAndFrames) {
    // The groups follow tab order, not frame numbers: Frame3 (IC502) comes after Frame4 and
    // Frame5, and IC303 and IC302 share Frame6 and its caption.
    struct Expected {
        std::string_view designator;
        std::vector<int> pins;
        std::string_view frame;
        std::string_view caption;
        BoardView boxView;
    };
    const std::vector<Expected> expected{
        {"IC503", {1, 2, 3, 4, 5, 6, 7, 8}, "Frame1", "IC503 - ADPCM", BoardView::UndersideIC503},
        {"IC521", {1, 2, 3, 4, 5, 6, 7, 8}, "Frame2", "IC521 - CD-AUDIO", BoardView::UndersideIC521},
        {"IC506", {1, 2, 3, 4, 5, 6, 7, 8}, "Frame4", "IC506 - DIN", BoardView::ComponentSide},
        {"IC507", {1, 2, 3, 4, 5, 6, 7, 8}, "Frame5", "IC507 - Headphone Amp", BoardView::ComponentSide},
        {"IC502", {1, 2, 3, 9, 12, 18}, "Frame3", "IC502 (Holethrew) ADPCM GEN", BoardView::ComponentSide},
        {"Q304", {1, 2, 3}, "Frame7", "Q304 - SOT23 Regulator", BoardView::ComponentSide},
        {"IC303", {1, 3}, "Frame6", "IC302, 303 Power Regulators", BoardView::ComponentSide},
        {"IC302", {1, 3}, "Frame6", "IC302, 303 Power Regulators", BoardView::ComponentSide},
    };
    // The table holds exactly one group per component, in this order.
    ASSERT_EQ(pointGroups.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PointGroup& group = pointGroups[i];
        EXPECT_EQ(group.designator, expected[i].designator);
        EXPECT_EQ(group.frame, expected[i].frame);
        EXPECT_EQ(group.frameCaption, expected[i].caption);
        EXPECT_EQ(group.boxView, expected[i].boxView);
        // Pins are kept as numbers in group order and need not be consecutive: IC502 runs 1, 2, 3,
        // 9, 12, 18.
        std::vector<int> pins;
        for (const MeasurementPoint& point : pointsOf(group))
            pins.push_back(point.pin);
        EXPECT_EQ(pins, expected[i].pins) << group.designator;
    }
}

TEST(MeasurementTable, DerivedNamesAndLabels) {
    struct Row {
        // field is designator_pin, and picture is field plus "PIC"; valueLabel is a stored member
        // compared verbatim, so per-pin wording such as "V 9-14V IN" on IC303_1 against "V 9-14
        // IN" on IC302_1 is pinned exactly as it stands.
        std::string_view field, pinLabel, prompt, picture, valueLabel;
    };
    for (const Row& row : {
             Row{"IC503_1", "Pin 1", "Measure Pin 1 on IC503", "IC503_1PIC", "V ~3.6V"},
             Row{"IC503_3", "Pin 3", "Measure Pin 3 on IC503", "IC503_3PIC", "V ~3.6V to Pin 5"},
             Row{"IC521_5", "Pin 5", "Measure Pin 5 on IC521", "IC521_5PIC", "V ~3.6V to Pin 3"},
             Row{"IC507_3", "Pin 3", "Measure Pin 3 on IC507", "IC507_3PIC", "V ~3.6V"},
             Row{"IC507_8", "Pin 8", "Measure Pin 8 on IC507", "IC507_8PIC", "V ~7.3V"},
             Row{"IC502_12", "Pin 12", "Measure Pin 12 on IC502", "IC502_12PIC", "GND"},
             Row{"IC502_18", "Pin 18", "Measure Pin 18 on IC502", "IC502_18PIC", "V ~5.0V"},
             Row{"Q304_2", "Pin 2", "Measure Pin 2 on Q304", "Q304_2PIC", "V ~7.3V"},
             Row{"IC303_1", "Pin 1", "Measure Pin 1 on IC303", "IC303_1PIC", "V 9-14V IN"},
             Row{"IC302_1", "Pin 1", "Measure Pin 1 on IC302", "IC302_1PIC", "V 9-14 IN"},
             Row{"IC302_3", "Pin 3", "Measure Pin 3 on IC302", "IC302_3PIC", "V 5V OUT"},
         }) {
        const MeasurementPoint* point = pointByField(row.field);
        // The ASSERT ends the whole test on a missing field, before point is dereferenced below.
        ASSERT_NE(point, nullptr) << row.field;
        EXPECT_EQ(point->field(), row.field);
        EXPECT_EQ(point->pinLabel(), row.pinLabel);
        EXPECT_EQ(point->prompt(), row.prompt);
        EXPECT_EQ(point->pinPicture(), row.picture);
        EXPECT_EQ(point->valueLabel, row.valueLabel);
    }
}

TEST(MeasurementTable, LookupsFindExactTextsOnly) {
    // Both names exist, so the results are dereferenced without a check.
    EXPECT_EQ(pointByField("IC503_7")->prompt(), "Measure Pin 7 on IC503");
    EXPECT_EQ(groupByDesignator("Q304")->frame, "Frame7");

    // Matching is exact: a wrong case, a trailing blank, a pin the component lacks (IC502 has no
    // pin 4), a picture name and the empty text all give nullptr.
    for (const char* miss : {"", "ic503_7", "IC503_7 ", "IC502_4", "IC503_7PIC"})
        EXPECT_EQ(pointByField(miss), nullptr) << miss;
    // Designators are not matched by prefix ("IC50") and are not trimmed.
    for (const char* miss : {"", "ic503", "IC503 ", "IC50", "IC504"})
        EXPECT_EQ(groupByDesignator(miss), nullptr) << miss;
}

} // namespace
} // namespace harnvik
