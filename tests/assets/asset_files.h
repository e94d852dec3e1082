#pragma once

// What the asset tests share: where the pictures are, the list of them, their PNG header, and
// the probe mark found among a picture's pixels.

#include "guide/measurement_table.h"
#include "window/picture_sizes.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harnvik::assets {

using pictures::pictureScales;
using pictures::PictureSize;

QString assetPath(const QString& relative);

struct ExpectedPicture {
    QString relativePath; // "pins/IC503_7.png", "pins/IC503_7@2x.png"
    int width, height;
};
std::vector<ExpectedPicture> expectedPictures();

QString pinPicturePath(const MeasurementPoint& point, int scale = 1);
QString boardViewPath(BoardView view, int scale = 1);

struct PngHeader {
    std::uint32_t width, height;
    int bitDepth;
    int colourType;
};
// The IHDR fields of a PNG file; nothing when the file is missing or no PNG.
std::optional<PngHeader> readPngHeader(const QString& path);

// Pixels of exactly (255, 0, 0), row by row.
std::vector<QPoint> pureRedPixels(const QImage& image);

// The probe mark that the pure red pixels of a picture form: its centre in 1x pixels, or what is
// wrong. At 2x the mark must be the 1x mark with each pixel doubled each way.
struct ProbeMark {
    std::optional<QPoint> centre;
    std::string problem;
};
ProbeMark findProbeMark(const QImage& image, int scale = 1);

} // namespace harnvik::assets
