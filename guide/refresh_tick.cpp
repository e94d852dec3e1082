#include "guide/refresh_tick.h"

#include "guide/reading_check.h"

#include <string>

namespace harnvik {

ViewState viewStateFor(std::u16string_view prompt) {
    const MeasurementPoint* point = pointByPrompt(prompt);
    if (point == nullptr)
        return {};
    const PointGroup& group = point->group();
    return {group.boxView, point, &group};
}

void refreshTick(PanelAccess& panel) {
    for (const MeasurementPoint& point : measurementPoints)
        panel.setFieldColour(point, colourOf(checkReading(point.rule, panel.fieldText(point))));

    const ViewState view = viewStateFor(panel.promptCaption());
    panel.setUndersideVisible(BoardView::UndersideIC503, view.boardView == BoardView::UndersideIC503);
    panel.setUndersideVisible(BoardView::UndersideIC521, view.boardView == BoardView::UndersideIC521);
    for (const MeasurementPoint& point : measurementPoints)
        panel.setPinPictureVisible(point, &point == view.pinPicture);
    for (const PointGroup& group : pointGroups)
        panel.setBoxVisible(group, &group == view.box);
}

} // namespace harnvik
