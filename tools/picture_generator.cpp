// Draws every picture the window shows into the directory given as the only argument:
//   board-component-side.png, board-underside.png   the two faces of the audio section
//   pins/<field>.png                                 one close-up for each of the 45 points
//   the same with @2x before .png                    each of those drawn at twice the size
//   icon.png, icons/harnvik-<size>.png, icons/harnvik.svg
// Run it through the `pictures` target, which writes into assets/ of the source tree.
//
// Where to change what:
//   the size of a picture, the scales          window/picture_sizes.h (checked against layout.h)
//   a colour                                   colours.h
//   where a part, trace or caption stands      board_tables.h, in 1x pixels of the board views
//   where the measured parts stand             window/layout.h, the highlight boxes
//   how a package is laid out and drawn        packages.cpp: footprintOf() and one function each
//   how the other parts are drawn              board_views.cpp: drawFiller() and one function each
//   pads, traces, vias, silkscreen, probe mark painting.cpp
//   a close-up's layout, pin numbers           pin_pictures.cpp: closeUps and the drawing below it
//   the icon                                   icon.cpp
// Everything is drawn in 1x pixels through a painter scaled by 1 or 2 (prepare()); only what lies
// on the pixel grid (the mask's grain, the probe mark) takes the scale itself.

#include "board_views.h"
#include "guide/measurement_table.h"
#include "icon.h"
#include "painting.h"
#include "pin_pictures.h"

#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace harnvik;
using namespace harnvik::pictures;

bool write(const QImage& image, const QString& path) {
    if (savePng(image, path))
        return true;
    std::fprintf(stderr, "harnvik_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

bool writeText(const QString& text, const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0)
        return true;
    std::fprintf(stderr, "harnvik_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

bool writeAll(const QDir& out) {
    if (!out.mkpath(QStringLiteral("pins")) || !out.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "harnvik_pictures: cannot create the directories under %s\n",
                     qPrintable(out.path()));
        return false;
    }
    const auto path = [&](const std::string& file) { return out.filePath(QString::fromStdString(file)); };
    bool ok = true;
    for (const int scale : pictureScales) {
        ok = write(boardView(Side::Component, scale), path(pictureFile("board-component-side", scale))) && ok;
        ok = write(boardView(Side::Under, scale), path(pictureFile("board-underside", scale))) && ok;
        for (const MeasurementPoint& point : measurementPoints)
            ok = write(pinPicture(point, scale),
                       path(pictureFile("pins/" + std::string(point.field()), scale))) &&
                 ok;
    }
    ok = write(icon(windowIconSize), out.filePath(QStringLiteral("icon.png"))) && ok;
    for (const int size : largerIconSizes)
        ok = write(icon(size), out.filePath(QStringLiteral("icons/harnvik-%1.png").arg(size))) && ok;
    ok = writeText(iconSvg(), out.filePath(QStringLiteral("icons/harnvik.svg"))) && ok;
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    // Always the offscreen platform: a desktop platform would bring the screen's font hinting and
    // sub-pixel settings, and the files must come out the same wherever they are drawn.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: harnvik_pictures <output directory>\n");
        return 2;
    }
    if (!loadFonts()) {
        std::fprintf(stderr,
                     "harnvik_pictures: the DejaVu Sans fonts are missing (Debian: fonts-dejavu-core)\n");
        return 1;
    }
    try {
        return writeAll(QDir(arguments.at(1))) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "harnvik_pictures: %s\n", error.what());
        return 1;
    }
}
