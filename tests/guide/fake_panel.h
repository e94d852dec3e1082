/*
 * Stands in for the window in tests. Each PanelAccess call only stores what was written, by point,
 * view or component, and adds one to writes. A test can then check both the final state and how
 * many writes a step made.
 */
#pragma once

#include "guide/panel_access.h"

#include <array>
#include <string>

namespace harnvik::testing {

// The window reduced to what the guide last wrote to it, with a count of writes.
class FakePanel : public PanelAccess {
public:
    // The constructor fills colours with this value, so a field that was never written can be told
    // apart from one given any colour.
    static constexpr StoredColour unwritten = 0xDEADBEEF;

    std::array<StoredColour, 45> colours;
    std::u16string prompt;
    bool undersideIC503Visible = false;
    bool undersideIC521Visible = false;
    std::array<bool, 45> pinPictureVisible{};
    std::array<bool, componentCount> boxVisible{};
    int writes = 0;

    FakePanel() { colours.fill(unwritten); }

    void setFieldColour(const MeasurementPoint& point, StoredColour colour) override {
        colours[point.index()] = colour;
        ++writes;
    }
    void setPromptCaption(std::string_view text) override {
        prompt.assign(text.begin(), text.end());
        ++writes;
    }
    // Any view other than UndersideIC503 sets the IC521 flag.
    void setUndersideVisible(BoardView view, bool visible) override {
        (view == BoardView::UndersideIC503 ? undersideIC503Visible : undersideIC521Visible) = visible;
        ++writes;
    }
    void setPinPictureVisible(const MeasurementPoint& point, bool visible) override {
        pinPictureVisible[point.index()] = visible;
        ++writes;
    }
    void setBoxVisible(const PointGroup& group, bool visible) override {
        boxVisible[static_cast<std::size_t>(group.component)] = visible;
        ++writes;
    }
};

} // namespace harnvik::testing
