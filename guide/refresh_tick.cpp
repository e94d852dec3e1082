/*
 * Pushes the board model to the panel: viewStateFor picks the board view, close-up and highlighted
 * group for the selected pin, and refreshTick writes every field's colour, then every picture's
 * visibility from that state.
 */
#include "guide/refresh_tick.h"

#include "guide/reading_check.h"

namespace harnvik {

ViewState viewStateFor(const MeasurementPoint* selected) {
    // No selection gives the default state: component side, no close-up and no box, so every
    // underside view, pin picture and box is hidden.
    if (selected == nullptr)
        return {};
    const PointGroup& group = selected->group();
    return {group.boxView, selected, &group};
}

void refreshTick(const BoardModel& model, PanelAccess& panel) {
    for (const MeasurementPoint& point : measurementPoints)
        panel.setFieldColour(point, colourOf(statusOf(model.verdictOf(point))));

    const ViewState view = viewStateFor(model.selected());
    panel.setUndersideVisible(BoardView::UndersideIC503, view.boardView == BoardView::UndersideIC503);
    panel.setUndersideVisible(BoardView::UndersideIC521, view.boardView == BoardView::UndersideIC521);
    for (const MeasurementPoint& point : measurementPoints)
        panel.setPinPictureVisible(point, &point == view.pinPicture);
    for (const PointGroup& group : pointGroups)
        panel.setBoxVisible(group, &group == view.box);
}

} // namespace harnvik
