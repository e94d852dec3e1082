#pragma once

#include "guide/measurement_table.h"

#include <QString>

namespace harnvik {
class BoardModel;
} // namespace harnvik

namespace harnvik::table {

// Whether any of the pin's readings, of any kind, differs from the known-good boards.
bool differsFromKnownGood(const BoardModel& model, const MeasurementPoint& point);

// The pins by what they show at a glance, each counted once: a red pin (out of range, or no
// reading) as out of range; else one that differs from the known-good boards as differing; else by
// its DC reading, in range or not measured.
struct PinCount {
    int inRange = 0;
    int outOfRange = 0;
    int differs = 0;
    int notMeasured = 0;
    bool compared = false; // with known-good boards: only then is "differs" said
};

PinCount countPins(const BoardModel& model);
// "45 pins: 26 in range, 5 out of range, 1 differs, 13 not measured".
QString pinCountInWords(const PinCount& count);

} // namespace harnvik::table
