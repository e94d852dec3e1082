#include "asset_files.h"

#include "window/latin1.h"

#include <QFile>

#include <array>
#include <map>

namespace harnvik::assets {

namespace {

// Rows of the mark from top to bottom: a disc 11 pixels across.
constexpr std::array<int, 11> markRows{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7};

std::uint32_t bigEndian(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

QString assetPath(const QString& relative) {
    return QStringLiteral(HARNVIK_ASSETS_DIR "/") + relative;
}

QString pinPicturePath(const MeasurementPoint& point) {
    return QStringLiteral("pins/%1.png").arg(latin1(point.field()));
}

QString boardViewPath(BoardView view) {
    return view == BoardView::Picture1 ? QStringLiteral("board-component-side.png")
                                       : QStringLiteral("board-underside.png");
}

std::vector<ExpectedPicture> expectedPictures() {
    std::vector<ExpectedPicture> pictures{
        {QStringLiteral("board-component-side.png"), 598, 429},
        {QStringLiteral("board-underside.png"), 598, 429},
        {QStringLiteral("icon.png"), 32, 32},
    };
    for (const int size : {48, 64, 128, 256})
        pictures.push_back({QStringLiteral("icons/harnvik-%1.png").arg(size), size, size});
    for (const MeasurementPoint& point : measurementPoints) {
        // The IC303 pictures are taller; the window shows their top part only.
        const int height = point.component == Component::IC303 ? 234 : pinPictureHeight;
        pictures.push_back({pinPicturePath(point), pinPictureWidth, height});
    }
    return pictures;
}

std::optional<PngHeader> readPngHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(33);
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 33 || !bytes.startsWith(signature) || bigEndian(bytes, 8) != 13 ||
        bytes.mid(12, 4) != "IHDR")
        return std::nullopt;
    return PngHeader{bigEndian(bytes, 16), bigEndian(bytes, 20), static_cast<std::uint8_t>(bytes[24]),
                     static_cast<std::uint8_t>(bytes[25])};
}

std::vector<QPoint> pureRedPixels(const QImage& image) {
    std::vector<QPoint> pixels;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xffffffU) == 0xff0000U)
                pixels.emplace_back(x, y);
    return pixels;
}

ProbeMark findProbeMark(const QImage& image) {
    const std::vector<QPoint> reds = pureRedPixels(image);
    std::map<int, std::vector<int>> rows;
    for (const QPoint pixel : reds)
        rows[pixel.y()].push_back(pixel.x()); // in increasing x, as scanned
    if (rows.size() != markRows.size())
        return {std::nullopt, "pure red on " + std::to_string(rows.size()) + " rows, not 11"};
    if (rows.rbegin()->first - rows.begin()->first != static_cast<int>(markRows.size()) - 1)
        return {std::nullopt, "the rows of pure red are not consecutive"};
    int doubledCentre = -1;
    std::size_t row = 0;
    for (const auto& [y, xs] : rows) {
        const int width = xs.back() - xs.front() + 1;
        if (width != static_cast<int>(xs.size()))
            return {std::nullopt, "row " + std::to_string(y) + " is not one run"};
        if (width != markRows[row])
            return {std::nullopt, "row " + std::to_string(y) + " is " + std::to_string(width) +
                                      " wide, not " + std::to_string(markRows[row])};
        const int centre = xs.front() + xs.back();
        if (doubledCentre >= 0 && centre != doubledCentre)
            return {std::nullopt, "row " + std::to_string(y) + " is not centred on the others' column"};
        doubledCentre = centre;
        ++row;
    }
    return {QPoint(doubledCentre / 2, rows.begin()->first + static_cast<int>(markRows.size()) / 2), {}};
}

} // namespace harnvik::assets
