#pragma once

#include "guide/measurement_table.h"

#include <string>
#include <vector>

namespace harnvik {

class BoardModel;

// Whether any of the pin's readings, of any kind, differs from the known-good boards.
bool differsFromKnownGood(const BoardModel& model, const MeasurementPoint& point);
// The next such pin after `from` in tab order, round to `from` itself last; from the first pin when
// nothing is selected. Null when no pin differs.
const MeasurementPoint* nextDiffering(const BoardModel& model, const MeasurementPoint* from);

// The pins by what they show at a glance, each counted once: a red pin (out of range, or no
// reading) as out of range; else one that differs from the known-good boards as differing; else by
// its DC reading, in range or not measured. The board table's count and the report's summary alike.
struct PinCount {
    int inRange = 0;
    int outOfRange = 0;
    int differs = 0;
    int notMeasured = 0;
    bool compared = false;                          // with known-good boards: only then is "differs" said
    std::vector<const MeasurementPoint*> differing; // in tab order, the first few
};

PinCount countPins(const BoardModel& model);
// The pins that differ first, and the first few of them named: "45 pins: 1 differs (IC503 pin 7),
// 26 in range, 5 out of range, 13 not measured".
std::string pinCountInWords(const PinCount& count);

} // namespace harnvik
