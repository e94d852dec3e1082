#pragma once

#include "guide/measurement_table.h"

#include <QImage>

namespace harnvik::pictures {

// The close-up of the point's component on its face of the board, every pin numbered, with the
// probe mark on the point's pin, at 1x or 2x.
QImage pinPicture(const MeasurementPoint& point, int scale);

} // namespace harnvik::pictures
