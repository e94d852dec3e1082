#pragma once

#include "guide/board_model.h"
#include "guide/measurement_table.h"
#include "guide/panel_access.h"

namespace harnvik {

// What the window shows for the selected pin: the board view on top (Picture1 when no underside view
// is shown), the close-up and the highlighted component; nullptr where none.
struct ViewState {
    BoardView boardView = BoardView::ComponentSide;
    const MeasurementPoint* pinPicture = nullptr;
    const PointGroup* box = nullptr;

    bool operator==(const ViewState&) const = default;
};

ViewState viewStateFor(const MeasurementPoint* selected);

// One refresh: colours every field by the model's verdict on its pin, then shows the pictures of the
// model's selected pin. Every colour and visibility is written each time and nothing is kept between
// ticks.
void refreshTick(const BoardModel& model, PanelAccess& panel);

} // namespace harnvik
