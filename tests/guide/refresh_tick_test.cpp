#include "guide/refresh_tick.h"

#include "fake_panel.h"
#include "tests/support/u16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace harnvik {
namespace {

using testing::FakePanel;

using testing::u16;

std::size_t indexOf(std::string_view field) {
    return pointByField(field)->index();
}

// Everything shown before the tick, so that the tick must hide what it does not select.
void showEverything(FakePanel& panel) {
    panel.undersideIC503Visible = panel.undersideIC521Visible = true;
    panel.pinPictureVisible.fill(true);
    panel.boxVisible.fill(true);
}

struct Selection {
    const char* prompt;
    bool picture3;
    bool picture4;
    std::optional<std::string_view> pinPictureOf; // the field whose close-up shows
    std::optional<Component> box;
};

void PrintTo(const Selection& s, std::ostream* os) {
    *os << '"' << s.prompt << '"';
}

class ViewPass : public ::testing::TestWithParam<Selection> {};

TEST_P(ViewPass, ShowsOnlyTheSelectedPinsPictures) {
    const Selection& s = GetParam();
    FakePanel panel;
    showEverything(panel);
    panel.prompt = u16(s.prompt);

    refreshTick(panel);

    EXPECT_EQ(panel.undersideIC503Visible, s.picture3);
    EXPECT_EQ(panel.undersideIC521Visible, s.picture4);
    for (const MeasurementPoint& point : measurementPoints)
        EXPECT_EQ(panel.pinPictureVisible[point.index()], point.field() == s.pinPictureOf)
            << point.pinPicture();
    for (const PointGroup& group : pointGroups)
        EXPECT_EQ(panel.boxVisible[static_cast<std::size_t>(group.component)], group.component == s.box)
            << group.box;
    EXPECT_EQ(panel.prompt, u16(s.prompt)) << "the tick only reads the prompt";
}

const Selection selections[] = {
    Selection{"", false, false, std::nullopt, std::nullopt},
    Selection{"Measure Pin 4 on IC503", true, false, "IC503_4", Component::IC503},
    Selection{"Measure Pin 1 on IC503", true, false, "IC503_1", Component::IC503},
    Selection{"Measure Pin 8 on IC521", false, true, "IC521_8", Component::IC521},
    Selection{"Measure Pin 1 on IC302", false, false, "IC302_1", Component::IC302},
    Selection{"Measure Pin 3 on IC303", false, false, "IC303_3", Component::IC303},
    Selection{"Measure Pin 12 on IC502", false, false, "IC502_12", Component::IC502},
    Selection{"Measure Pin 2 on Q304", false, false, "Q304_2", Component::Q304},
    Selection{"Measure Pin 7 on IC507", false, false, "IC507_7", Component::IC507},
    Selection{"Measure Pin 5 on IC506", false, false, "IC506_5", Component::IC506},
    Selection{"measure pin 4 on ic503", false, false, std::nullopt, std::nullopt},
    Selection{"Measure Pin 4 on IC503 ", false, false, std::nullopt, std::nullopt},
    Selection{"Measure Pin 4 on IC502", false, false, std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Prompts, ViewPass, ::testing::ValuesIn(selections));

TEST(ViewState, NamesTheBoardViewPictureAndBox) {
    const MeasurementPoint* point = pointByField("IC521_3");
    EXPECT_EQ(viewStateFor(u"Measure Pin 3 on IC521"),
              (ViewState{BoardView::UndersideIC521, point, &point->group()}));
    EXPECT_EQ(viewStateFor(u"Measure Pin 3 on IC52"), ViewState{});
}

TEST(ColourPass, ColoursEveryFieldByItsReading) {
    FakePanel panel;
    panel.texts[indexOf("IC503_7")] = u"3.7";
    panel.texts[indexOf("IC503_4")] = u"0.3";
    panel.texts[indexOf("IC303_1")] = u"12V";
    panel.texts[indexOf("IC302_1")] = u"abc";

    refreshTick(panel);

    for (const MeasurementPoint& point : measurementPoints) {
        const StoredColour expected = point.field() == "IC503_7" || point.field() == "IC303_1" ? inRangeColour
                                      : point.field() == "IC503_4" || point.field() == "IC302_1"
                                          ? outOfRangeColour
                                          : windowBackgroundColour;
        EXPECT_EQ(panel.colours[point.index()], expected) << point.field();
    }
}

TEST(ColourPass, TypedThenEmptiedFieldReturnsToTheBackground) {
    FakePanel panel;
    const std::size_t field = indexOf("Q304_2");
    for (const auto& [text, colour] : {std::pair{u"7", inRangeColour}, std::pair{u"7.6", outOfRangeColour},
                                       std::pair{u"", windowBackgroundColour}}) {
        panel.texts[field] = text;
        refreshTick(panel);
        EXPECT_EQ(panel.colours[field], colour);
        EXPECT_EQ(panel.texts[field], text) << "the tick never changes a reading";
    }
}

TEST(RefreshTick, WritesEveryColourAndVisibilityOnEveryTick) {
    FakePanel panel;
    panel.prompt = u"Measure Pin 1 on IC503";
    constexpr int writesPerTick = 45 + 2 + 45 + 8;
    refreshTick(panel);
    EXPECT_EQ(panel.writes, writesPerTick);
    refreshTick(panel);
    EXPECT_EQ(panel.writes, 2 * writesPerTick);
}

} // namespace
} // namespace harnvik
