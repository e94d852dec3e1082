#pragma once

#include <QImage>
#include <QString>

namespace harnvik::pictures {

// The program's icon: a chip on a green board with a meter probe on one of its pins, drawn at the
// given size in pixels from the same shapes as iconSvg().
QImage icon(int size);

// The same shapes as a scalable drawing.
QString iconSvg();

} // namespace harnvik::pictures
