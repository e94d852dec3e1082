#pragma once

#include "guide/measurement_table.h"

#include <QImage>

namespace harnvik::pictures {

// The close-up of the point's component on its face of the board, every pin numbered, with the
// probe mark on the point's pin.
QImage pinPicture(const MeasurementPoint& point);

} // namespace harnvik::pictures
