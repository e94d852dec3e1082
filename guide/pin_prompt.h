#pragma once

#include "guide/measurement_table.h"
#include "guide/panel_access.h"

namespace harnvik {

// The prompt line names the selected pin, "Measure Pin 7 on IC503"; with no pin selected it is empty.
// The window writes it whenever the board model's selection changes.
void showPrompt(PanelAccess& panel, const MeasurementPoint* selected);

} // namespace harnvik
