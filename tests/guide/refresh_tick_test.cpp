/*
 * Checks refreshTick, the pass that copies a BoardModel's state onto a panel. It shows only the
 * selected pin's picture, its component's box and, for IC503 and IC521 pins, the matching
 * underside view, and it colours each pin's field by the model's verdict on its reading. The tests
 * start from a panel with everything shown, so each tick must also hide. They also check that the
 * tick leaves the prompt line and the readings unchanged and writes every value on every tick.
 */
#include "guide/refresh_tick.h"

#include "fake_panel.h"
#include "pin_by_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace harnvik {
namespace {

using testing::FakePanel;

using testing::pin;

// Everything shown before the tick, so that the tick must hide what it does not select.
void showEverything(FakePanel& panel) {
    // All of these start as true, so a tick that only turns things on would fail the hidden
    // checks.
    panel.undersideIC503Visible = panel.undersideIC521Visible = true;
    panel.pinPictureVisible.fill(true);
    panel.boxVisible.fill(true);
}

struct Selection {
    std::optional<std::string_view> selected; // the field of the pin the model selects; none: no pin
    // Expected visibility of the IC503 underside view after the tick; picture4 is the same for
    // IC521.
    bool picture3;
    bool picture4;
    // The component whose box should remain shown, or nullopt when no pin is selected.
    std::optional<Component> box;
};

void PrintTo(const Selection& s, std::ostream* os) {
    *os << (s.selected ? *s.selected : "nothing selected");
}

class ViewPass : public ::testing::TestWithParam<Selection> {};

TEST_P(ViewPass, ShowsOnlyTheSelectedPinsPictures) {
    const Selection& s = GetParam();
    BoardModel model;
    model.select(s.selected ? &pin(*s.selected) : nullptr);
    FakePanel panel;
    showEverything(panel);

    refreshTick(model, panel);

    EXPECT_EQ(panel.undersideIC503Visible, s.picture3);
    EXPECT_EQ(panel.undersideIC521Visible, s.picture4);
    // A field compared with an empty optional never matches, so with no selection every picture
    // must end up hidden.
    for (const MeasurementPoint& point : measurementPoints)
        EXPECT_EQ(panel.pinPictureVisible[point.index()], point.field() == s.selected) << point.pinPicture();
    for (const PointGroup& group : pointGroups)
        EXPECT_EQ(panel.boxVisible[static_cast<std::size_t>(group.component)], group.component == s.box)
            << group.box;
    EXPECT_EQ(panel.prompt, u"") << "the tick never writes the prompt line";
}

// Only pins on IC503 and IC521 turn on an underside view; pins on the other six components show
// just their picture and box.
const Selection selections[] = {
    Selection{std::nullopt, false, false, std::nullopt},
    Selection{"IC503_4", true, false, Component::IC503},
    Selection{"IC503_1", true, false, Component::IC503},
    Selection{"IC521_8", false, true, Component::IC521},
    Selection{"IC302_1", false, false, Component::IC302},
    Selection{"IC303_3", false, false, Component::IC303},
    Selection{"IC502_12", false, false, Component::IC502},
    Selection{"Q304_2", false, false, Component::Q304},
    Selection{"IC507_7", false, false, Component::IC507},
    Selection{"IC506_5", false, false, Component::IC506},
};
INSTANTIATE_TEST_SUITE_P(Selections, ViewPass, ::testing::ValuesIn(selections));

TEST(ViewState, NamesTheBoardViewPictureAndBox) {
    const MeasurementPoint& point = pin("IC521_3");
    // ViewState bundles the board view, the point and its group that the tick shows, and nullptr
    // gives a default ViewState.
    EXPECT_EQ(viewStateFor(&point), (ViewState{BoardView::UndersideIC521, &point, &point.group()}));
    EXPECT_EQ(viewStateFor(nullptr), ViewState{});
}

// Typed or captured alike: the colour is the model's verdict on the pin's reading.
TEST(ColourPass, ColoursEveryFieldByTheModelsVerdict) {
    BoardModel model;
    model.setTyped(pin("IC503_7"), u"3.7", 1);
    model.setTyped(pin("IC503_4"), u"0.3", 1);
    // A captured reading feeds the verdict just as a typed one does; "12V" is a valid reading
    // carrying its unit.
    model.setCaptured(pin("IC303_1"), u"12V", "Fluke 287", 1);
    model.setCaptured(pin("IC302_1"), u"abc", "Fluke 287", 1);
    FakePanel panel;

    refreshTick(model, panel);

    for (const MeasurementPoint& point : measurementPoints) {
        // IC503_7 with "3.7" and IC303_1 with "12V" are in range, IC503_4 with "0.3" and IC302_1
        // with "abc" are out, and the other 41 points have no reading and keep the background
        // colour.
        const StoredColour expected = point.field() == "IC503_7" || point.field() == "IC303_1" ? inRangeColour
                                      : point.field() == "IC503_4" || point.field() == "IC302_1"
                                          ? outOfRangeColour
                                          : windowBackgroundColour;
        EXPECT_EQ(panel.colours[point.index()], expected) << point.field();
        // This ties each colour to the chain colourOf(statusOf(verdictOf(point))), so the panel
        // follows whatever that chain yields.
        EXPECT_EQ(panel.colours[point.index()], colourOf(statusOf(model.verdictOf(point)))) << point.field();
    }
}

TEST(ColourPass, TypedThenEmptiedFieldReturnsToTheBackground) {
    BoardModel model;
    FakePanel panel;
    const MeasurementPoint& point = pin("Q304_2");
    // Emptying the field gives the background colour, not the out-of-range one.
    for (const auto& [text, colour] : {std::pair{u"7", inRangeColour}, std::pair{u"7.6", outOfRangeColour},
                                       std::pair{u"", windowBackgroundColour}}) {
        model.setTyped(point, text, 1);
        refreshTick(model, panel);
        EXPECT_EQ(panel.colours[point.index()], colour);
        EXPECT_EQ(model.reading(point), text) << "the tick never changes a reading";
    }
}

TEST(RefreshTick, WritesEveryColourAndVisibilityOnEveryTick) {
    BoardModel model;
    model.select(&pin("IC503_1"));
    FakePanel panel;
    // 45 colours, 2 underside views, 45 pin pictures and 8 boxes; the count doubles on the second
    // tick with an unchanged model, so a tick does not skip values that stayed the same.
    constexpr int writesPerTick = 45 + 2 + 45 + 8;
    refreshTick(model, panel);
    EXPECT_EQ(panel.writes, writesPerTick);
    refreshTick(model, panel);
    EXPECT_EQ(panel.writes, 2 * writesPerTick);
}

} // namespace
} // namespace harnvik
