#pragma once

#include "guide/measurement_table.h"
#include "guide/panel_access.h"

namespace harnvik {

// Focusing a field or moving the pointer over it names its pin on the prompt line, which also
// selects the pin for the next refresh tick.
void promptForPin(PanelAccess& panel, const MeasurementPoint& point);

} // namespace harnvik
