#include "guide/pin_prompt.h"

namespace harnvik {

void promptForPin(PanelAccess& panel, const MeasurementPoint& point) {
    panel.setPromptCaption(point.prompt());
}

} // namespace harnvik
