/*
 * Holds the helpers the asset tests share. Paths are built from the assets directory beside the
 * test binary and from pictures::pictureFile. expectedPictures lists every picture with its pixel
 * size: the window icon, the larger icons, then at each scale both board views and one picture for
 * each measurement point. readPngHeader checks a file's signature and IHDR chunk. findProbeMark
 * takes the pixels from pureRedPixels and accepts them only if they form exactly the disc of
 * markRows, scaled up and lying on the 1x pixel grid.
 */
#include "asset_files.h"
#include "tests/support/beside_test_binary.h"

#include <QFile>

#include <array>
#include <map>
#include <string>

namespace harnvik::assets {

namespace {

// Rows of the mark from top to bottom: a disc 11 pixels across.
constexpr std::array<int, 11> markRows{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7};

// Reads four bytes from `at`, most significant first, as PNG stores its integers. The caller must
// ensure that bytes holds at least at + 4 bytes.
std::uint32_t bigEndian(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

QString assetPath(const QString& relative) {
    return besideTestBinary(HARNVIK_ASSETS_DIR) + u'/' + relative;
}

QString pinPicturePath(const MeasurementPoint& point, int scale) {
    // A pin's picture is named by the point's field under "pins/", with the scale passed through
    // to pictureFile.
    return QString::fromStdString(pictures::pictureFile("pins/" + std::string(point.field()), scale));
}

QString boardViewPath(BoardView view, int scale) {
    return QString::fromStdString(pictures::pictureFile(
        view == BoardView::ComponentSide ? "board-component-side" : "board-underside", scale));
}

std::vector<ExpectedPicture> expectedPictures() {
    std::vector<ExpectedPicture> expected{
        {QStringLiteral("icon.png"), pictures::windowIconSize, pictures::windowIconSize}};
    for (const int size : pictures::largerIconSizes)
        expected.push_back({QStringLiteral("icons/harnvik-%1.png").arg(size), size, size});
    for (const int scale : pictureScales) {
        // Board views and pin pictures are listed once for each scale, with their 1x size
        // multiplied by that scale.
        const PictureSize board = pictures::boardViewSize.times(scale);
        for (const BoardView view : {BoardView::ComponentSide, BoardView::UndersideIC503})
            expected.push_back({boardViewPath(view, scale), board.width, board.height});
        for (const MeasurementPoint& point : measurementPoints) {
            const PictureSize pin = pictures::pinPictureSizeOf(point.component).times(scale);
            expected.push_back({pinPicturePath(point, scale), pin.width, pin.height});
        }
    }
    return expected;
}

std::optional<PngHeader> readPngHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // 33 bytes cover the 8-byte signature and the first chunk: 4 bytes of length, 4 of type, 13 of
    // IHDR data and a 4-byte CRC.
    const QByteArray bytes = file.read(33);
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // A short file, a wrong signature, or a first chunk other than IHDR with a length of 13 gives
    // nothing.
    if (bytes.size() < 33 || !bytes.startsWith(signature) || bigEndian(bytes, 8) != 13 ||
        bytes.mid(12, 4) != "IHDR")
        return std::nullopt;
    // Width is read at offset 16, height at 20, bit depth at byte 24 and colour type at byte 25.
    // The CRC is not checked.
    return PngHeader{bigEndian(bytes, 16), bigEndian(bytes, 20), static_cast<std::uint8_t>(bytes[24]),
                     static_cast<std::uint8_t>(bytes[25])};
}

std::vector<QPoint> pureRedPixels(const QImage& image) {
    std::vector<QPoint> pixels;
    // The conversion makes every pixel read as 0xffRRGGBB. The mask then drops alpha, so only
    // exactly 255, 0, 0 matches.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xffffffU) == 0xff0000U)
                pixels.emplace_back(x, y);
    return pixels;
}

ProbeMark findProbeMark(const QImage& image, int scale) {
    const std::vector<QPoint> reds = pureRedPixels(image);
    // The map orders the rows by y. Each row's x values arrive in increasing order because the
    // scan runs left to right.
    std::map<int, std::vector<int>> rows;
    for (const QPoint pixel : reds)
        rows[pixel.y()].push_back(pixel.x()); // in increasing x, as scanned
    // The mark spans 11 rows at 1x and 22 at 2x. Any other number of red rows is rejected.
    const int rowCount = static_cast<int>(markRows.size()) * scale;
    if (static_cast<int>(rows.size()) != rowCount)
        return {std::nullopt,
                "pure red on " + std::to_string(rows.size()) + " rows, not " + std::to_string(rowCount)};
    const int top = rows.begin()->first;
    // With exactly rowCount distinct rows, a span of rowCount - 1 between the first and the last
    // means there is no gap.
    if (rows.rbegin()->first - top != rowCount - 1)
        return {std::nullopt, "the rows of pure red are not consecutive"};
    // The top must be a multiple of the scale so that each 1x row becomes whole scaled rows.
    if (top % scale != 0)
        return {std::nullopt, "the mark does not start on a 1x pixel's row"};
    int left = -1;
    int row = 0;
    for (const auto& [y, xs] : rows) {
        const int width = xs.back() - xs.front() + 1;
        // row / scale maps each scaled row back to its 1x row. At 2x, rows 0 and 1 both expect 7 *
        // 2 = 14 pixels.
        const int expected = markRows[static_cast<std::size_t>(row / scale)] * scale;
        // The x values are distinct, so the span equals the count only when the row has no gap.
        if (width != static_cast<int>(xs.size()))
            return {std::nullopt, "row " + std::to_string(y) + " is not one run"};
        if (width != expected)
            return {std::nullopt, "row " + std::to_string(y) + " is " + std::to_string(width) +
                                      " wide, not " + std::to_string(expected)};
        // Where the row would start if it were as wide as the widest, which is the same on every row.
        const int rowLeft = xs.front() - (markRows[markRows.size() / 2] * scale - width) / 2;
        // At 1x, the top row of 7 starting at x 17 gives 17 - (11 - 7) / 2 = 15, the same start as
        // a full row of 11.
        if (left >= 0 && rowLeft != left)
            return {std::nullopt, "row " + std::to_string(y) + " is not centred on the others' column"};
        left = rowLeft;
        ++row;
    }
    // The column of the full-width rows must also lie on the 1x grid.
    if (left % scale != 0)
        return {std::nullopt, "the mark does not start on a 1x pixel's column"};
    const int half = static_cast<int>(markRows.size()) / 2;
    // The centre is five 1x pixels in from the top and from the left. A mark with top and left at
    // 15 at 1x gives (20, 20).
    return {QPoint(left / scale + half, top / scale + half), {}};
}

} // namespace harnvik::assets
