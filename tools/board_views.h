#pragma once

#include "painting.h"

#include <QImage>

namespace harnvik::pictures {

// One face of the audio section: the measured parts of that face inside their highlight boxes,
// among the parts, traces and silkscreen that make it read as the board the technician holds.
// At 1x or 2x.
QImage boardView(Side side, int scale);

} // namespace harnvik::pictures
