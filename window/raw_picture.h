#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace harnvik {

// The pictures on screen when the window opens are compiled in as raw pixels, so that showing them
// needs no decoding: decoding the board view's PNG took longer than building the rest of the window.
// The build writes the raw form from the committed PNG: a short header, then the pixels as QImage
// holds them in memory.
inline constexpr auto rawPictureSuffix = ".pixels";

// The raw form of `image`, its pixels converted to 32 bits each.
QByteArray rawPicture(const QImage& image);

// The image held in `raw`, or a null image when `raw` is not a whole raw picture written on a machine
// of this byte order. The image shares `raw`'s bytes when they lie on a 4-byte boundary, so those
// bytes must outlive it; otherwise it holds a copy.
QImage imageFromRawPicture(QByteArrayView raw);

// A picture from the resources: a raw one for a name ending in rawPictureSuffix, else any format Qt
// reads. A null image when there is no such picture.
QImage readPicture(const QString& path);

} // namespace harnvik
