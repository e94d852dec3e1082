/*
 * Checks that showPrompt writes the selected pin's prompt to the panel's prompt line, or empties
 * the line when given no pin. It also checks that refreshTick, run after a selection, shows that
 * pin's picture and its component's box. The last test runs several select, prompt and tick rounds
 * on one model and panel, so each tick must hide what earlier rounds showed.
 */
#include "guide/pin_prompt.h"
#include "guide/refresh_tick.h"

#include "fake_panel.h"

#include <gtest/gtest.h>

namespace harnvik {
namespace {

// The prompt line and the next tick both show the model's selection.
TEST(PinPrompt, NamesTheSelectedPinAndTheTickShowsIt) {
    struct Case {
        std::string_view field;
        // The panel holds the prompt as UTF-16 text, so the expected prompts are u-strings.
        std::u16string prompt;
    };
    for (const Case& c :
         {Case{"IC503_7", u"Measure Pin 7 on IC503"}, Case{"IC502_18", u"Measure Pin 18 on IC502"},
          Case{"Q304_2", u"Measure Pin 2 on Q304"}, Case{"IC303_1", u"Measure Pin 1 on IC303"}}) {
        BoardModel model;
        testing::FakePanel panel;
        const MeasurementPoint& point = *pointByField(c.field);
        model.select(&point);
        showPrompt(panel, model.selected());
        EXPECT_EQ(panel.prompt, c.prompt);

        refreshTick(model, panel);
        // Pictures are indexed by the point's index() and boxes by the numeric value of its
        // Component.
        EXPECT_TRUE(panel.pinPictureVisible[point.index()]) << c.field;
        EXPECT_TRUE(panel.boxVisible[static_cast<std::size_t>(point.component)]) << c.field;
    }
}

TEST(PinPrompt, NoPinSelectedEmptiesThePromptLine) {
    testing::FakePanel panel;
    showPrompt(panel, pointByField("IC503_1"));
    // Passing nullptr after a real pin clears the line instead of leaving the previous prompt in
    // place.
    showPrompt(panel, nullptr);
    EXPECT_EQ(panel.prompt, u"");
}

// After pins on two components and both underside views, the next tick shows only the last one.
TEST(PinPrompt, TheLastPinSelectedStays) {
    BoardModel model;
    testing::FakePanel panel;
    // IC521_1 is selected twice, so selecting the pin already selected keeps it shown.
    for (std::string_view field : {"IC503_1", "IC503_2", "IC507_3", "IC521_1", "IC521_1"}) {
        model.select(pointByField(field));
        showPrompt(panel, model.selected());
        refreshTick(model, panel);
    }
    EXPECT_EQ(panel.prompt, u"Measure Pin 1 on IC521");
    const MeasurementPoint& last = *pointByField("IC521_1");
    for (const MeasurementPoint& point : measurementPoints)
        EXPECT_EQ(panel.pinPictureVisible[point.index()], &point == &last) << point.field();
    for (const PointGroup& group : pointGroups)
        EXPECT_EQ(panel.boxVisible[static_cast<std::size_t>(group.component)],
                  group.component == Component::IC521)
            << group.designator;
    EXPECT_TRUE(panel.undersideIC521Visible);
    // The IC503 underside view shown in the first two rounds must be hidden again by a later tick.
    EXPECT_FALSE(panel.undersideIC503Visible);
}

} // namespace
} // namespace harnvik
