#pragma once

#include "painting.h"

#include <QImage>

namespace harnvik::pictures {

// The size of both board views: the board view area of the window, inside its sunken border.
inline constexpr int boardViewWidth = 598;
inline constexpr int boardViewHeight = 429;

// One face of the audio section: the measured parts of that face inside their highlight boxes,
// among the parts, traces and silkscreen that make it read as the board the technician holds.
QImage boardView(Side side);

} // namespace harnvik::pictures
