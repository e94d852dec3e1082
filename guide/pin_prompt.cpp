/*
 * Writes the selected pin's prompt to the panel, or clears it.
 */
#include "guide/pin_prompt.h"

namespace harnvik {

void showPrompt(PanelAccess& panel, const MeasurementPoint* selected) {
    panel.setPromptCaption(selected == nullptr ? std::string_view() : selected->prompt());
}

} // namespace harnvik
