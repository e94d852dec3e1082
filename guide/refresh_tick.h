#pragma once

#include "guide/measurement_table.h"
#include "guide/panel_access.h"

#include <string_view>

namespace harnvik {

// What the window shows for a prompt text: the board view on top (Picture1 when no underside view
// is shown), the close-up and the highlighted component; nullptr where none.
struct ViewState {
    BoardView boardView = BoardView::ComponentSide;
    const MeasurementPoint* pinPicture = nullptr;
    const PointGroup* box = nullptr;

    bool operator==(const ViewState&) const = default;
};

ViewState viewStateFor(std::u16string_view prompt);

// One refresh: colours every field by its reading, then shows the pictures of the selected pin.
// Every colour and visibility is written each time and nothing is kept between ticks.
void refreshTick(PanelAccess& panel);

} // namespace harnvik
