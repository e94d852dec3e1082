#pragma once

#include <QRect>
#include <QSize>

namespace harnvik::table {

// Where a window beside the guide goes, as its frame on the screen's available area: to the
// guide's right, else its left, else below, else above it, as large as `preferred` where there is
// room and never smaller than `smallest`; on a screen with room for neither beside the guide, the
// smallest frame in the screen's corner that covers the least of the guide.
QRect placeBeside(const QRect& guide, const QRect& screen, const QSize& preferred, const QSize& smallest);

} // namespace harnvik::table
