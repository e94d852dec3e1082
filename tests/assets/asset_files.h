#pragma once

// What the asset tests share: where the pictures are, the list of them, their PNG header, and
// the probe mark found among a picture's pixels.

#include "guide/measurement_table.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harnvik::assets {

inline constexpr int pinPictureWidth = 245;
inline constexpr int pinPictureHeight = 221; // what the window shows of every pin picture

QString assetPath(const QString& relative);

struct ExpectedPicture {
    QString relativePath; // "pins/IC503_7.png"
    int width, height;
};
std::vector<ExpectedPicture> expectedPictures();

QString pinPicturePath(const MeasurementPoint& point);
QString boardViewPath(BoardView view);

struct PngHeader {
    std::uint32_t width, height;
    int bitDepth;
    int colourType;
};
// The IHDR fields of a PNG file; nothing when the file is missing or no PNG.
std::optional<PngHeader> readPngHeader(const QString& path);

// Pixels of exactly (255, 0, 0), row by row.
std::vector<QPoint> pureRedPixels(const QImage& image);

// The probe mark that the pure red pixels of a picture form: its centre, or what is wrong.
struct ProbeMark {
    std::optional<QPoint> centre;
    std::string problem;
};
ProbeMark findProbeMark(const QImage& image);

} // namespace harnvik::assets
