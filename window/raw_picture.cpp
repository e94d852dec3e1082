/*
 * Converts images to and from a raw form: a 24-byte header of magic, byte-order mark, width,
 * height and QImage format, then the rows of 4-byte pixels with nothing between them. rawPicture
 * writes that form, and imageFromRawPicture checks every header field and the exact length before
 * it wraps or copies the bytes. readPicture uses the raw reader for resource names ending in
 * rawPictureSuffix and leaves other names to QImage's own readers.
 */
#include "window/raw_picture.h"

#include <QResource>

#include <array>
#include <cstdint>
#include <cstring>

namespace harnvik {

namespace {

constexpr std::array<char, 8> magic{'H', 'A', 'R', 'N', 'R', 'A', 'W', '1'};
// Written in the writer's own byte order, so on a machine of the other order it reads back as
// 0x04030201 and the picture is refused.
constexpr std::uint32_t byteOrderMark = 0x01020304;
// With both sides at most 16384, rowBytes times height is at most 2^30, which fits qsizetype and
// the casts to int below.
constexpr std::uint32_t largestSide = 1 << 14;

struct Header {
    std::array<char, 8> magic;
    std::uint32_t byteOrder;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
};
// Because the header is a multiple of 4 bytes, the pixels lie on a 4-byte boundary whenever the
// buffer's start does.
static_assert(sizeof(Header) == 24 && sizeof(Header) % 4 == 0, "the pixels keep the header's alignment");

bool supported(std::uint32_t format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QByteArray rawPicture(const QImage& image) {
    const QImage pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
    const Header header{magic, byteOrderMark, static_cast<std::uint32_t>(pixels.width()),
                        static_cast<std::uint32_t>(pixels.height()),
                        static_cast<std::uint32_t>(pixels.format())};
    // Each row is written as width × 4 bytes, so a 3-pixel row takes 12 bytes.
    const qsizetype rowBytes = qsizetype{pixels.width()} * 4;
    QByteArray raw(reinterpret_cast<const char*>(&header), sizeof header);
    raw.reserve(raw.size() + rowBytes * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        raw.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    return raw;
}

QImage imageFromRawPicture(QByteArrayView raw) {
    Header header{};
    if (raw.size() < qsizetype{sizeof header})
        return {};
    std::memcpy(&header, raw.data(), sizeof header);
    if (header.magic != magic || header.byteOrder != byteOrderMark || !supported(header.format) ||
        header.width == 0 || header.height == 0 || header.width > largestSide || header.height > largestSide)
        return {};
    const qsizetype rowBytes = qsizetype{header.width} * 4;
    // The length must match exactly: a 2 × 3 picture is 24 + 8 × 3 = 48 bytes, neither more nor
    // less.
    if (raw.size() != qsizetype{sizeof header} + rowBytes * header.height)
        return {};
    const auto* pixels = reinterpret_cast<const uchar*>(raw.data()) + sizeof header;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    const auto format = static_cast<QImage::Format>(header.format);
    // On this path the image has no copy of its own and points into `raw`.
    if (reinterpret_cast<std::uintptr_t>(pixels) % 4 == 0)
        return QImage(pixels, width, height, rowBytes, format);
    QImage copy(width, height, format); // QImage wants 32-bit pixels on a 4-byte boundary
    if (copy.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.scanLine(y), pixels + y * rowBytes, static_cast<std::size_t>(rowBytes));
    return copy;
}

QImage readPicture(const QString& path) {
    if (!path.endsWith(QLatin1String(rawPictureSuffix)))
        return QImage(path);
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return imageFromRawPicture(resource.uncompressedData()).copy(); // the data is a temporary
    return imageFromRawPicture(QByteArrayView(resource.data(), resource.size()));
}

} // namespace harnvik
