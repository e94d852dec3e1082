/*
 * Paints the program icon from fixed shape tables, once as a raster image and once as SVG text, so
 * that both show the same picture. icon() and iconSvg() walk the same arrays in the same order
 * (background, traces, chip leads and body, dots, then the probe), so later shapes cover earlier
 * ones in both. icon() scales the 32-unit coordinates to the requested pixel size and passes the
 * finished image to removeProbeRed; iconSvg() writes the units unchanged inside a 32-unit viewBox.
 */
#include "icon.h"

#include "painting.h"

#include <QColor>
#include <QPainter>

#include <array>

namespace harnvik::pictures {

namespace {

// The icon's shapes on a 32-unit square, in drawing order. Flat colours only, so that the PNG files
// and the SVG drawing show the same thing.
constexpr double iconUnits = 32;

// A rounded rectangle in icon units; corner is one radius used for both axes, which is why the SVG
// writes it only as rx.
struct IconRect {
    double x, y, width, height, corner;
    QColor fill;
};

// width is the stroke width in icon units; both outputs use round caps, so each line reaches half
// its width past its end points.
struct IconLine {
    double x1, y1, x2, y2, width;
    QColor stroke;
};

struct IconDot {
    double x, y, radius;
    QColor fill;
};

constexpr QColor board{28, 104, 52};
constexpr QColor copper{70, 152, 78};
constexpr QColor lead{214, 216, 210};
constexpr QColor body{34, 34, 38};
constexpr QColor probeHandle{206, 40, 40};
constexpr QColor probeCollar{40, 40, 44};
constexpr QColor probeTip{232, 234, 236};
constexpr QColor probeHandleLight{236, 112, 104};
constexpr QColor dimple{96, 96, 104};

// In the raster, image.fill(board) already covers this, but the SVG has no fill of its own and
// needs this rect.
constexpr std::array<IconRect, 1> background{{{0, 0, 32, 32, 0, board}}};

constexpr std::array<IconLine, 5> traces{{
    {0, 14.1, 3, 14.1, 1.6, copper},
    {0, 18.6, 3, 18.6, 1.6, copper},
    {0, 23.1, 3, 23.1, 1.6, copper},
    {18, 18.6, 25, 18.6, 1.6, copper},
    {18, 23.1, 32, 23.1, 1.6, copper},
}};

// The six leads come before the body so that it covers their inner ends: the left leads span x 2
// to 6 and the body starts at 5, and the right leads span 15 to 19 against the body's right edge
// at 16.
constexpr std::array<IconRect, 7> chip{{
    {2, 13, 4, 2.2, 0.4, lead},
    {2, 17.5, 4, 2.2, 0.4, lead},
    {2, 22, 4, 2.2, 0.4, lead},
    {15, 13, 4, 2.2, 0.4, lead},
    {15, 17.5, 4, 2.2, 0.4, lead},
    {15, 22, 4, 2.2, 0.4, lead},
    {5, 11, 11, 15.5, 1, body},
}};

constexpr std::array<IconDot, 2> marks{{
    {7.6, 13.6, 1.1, dimple}, {25.6, 18.6, 1.5, lead}, // a via at the end of a trace
}};

// The probe comes in from the top right and touches the top right pin.
constexpr std::array<IconLine, 4> probe{{
    {30.2, 1.8, 24.4, 7.6, 5, probeHandle},
    {29.4, 1.6, 25.2, 5.8, 1, probeHandleLight},
    {24.8, 7.2, 23.2, 8.8, 5.4, probeCollar},
    {23.2, 8.8, 18.2, 13.9, 1.6, probeTip},
}};

// HexRgb drops alpha, which loses nothing because every icon colour here is given without one and
// so is opaque.
QString svgColour(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// Six significant digits in 'g' form, so 14.1 is written as "14.1" and 32 as "32", with no padded
// decimals.
QString number(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

QImage icon(int size) {
    // RGB32 has no alpha channel, so the icon is opaque and is first filled with the board green.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(board);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // iconUnits is a double, so the factor stays fractional: a 48-pixel icon scales each unit by
    // 1.5.
    painter.scale(size / iconUnits, size / iconUnits);
    painter.setPen(Qt::NoPen);
    const auto drawRects = [&](const auto& rects) {
        for (const IconRect& rect : rects) {
            // Reset on each shape because drawLines leaves a stroke pen set on the painter.
            painter.setPen(Qt::NoPen);
            painter.setBrush(rect.fill);
            painter.drawRoundedRect(QRectF(rect.x, rect.y, rect.width, rect.height), rect.corner,
                                    rect.corner);
        }
    };
    const auto drawLines = [&](const auto& lines) {
        for (const IconLine& line : lines) {
            painter.setPen(QPen(line.stroke, line.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
        }
    };
    drawRects(background);
    drawLines(traces);
    drawRects(chip);
    for (const IconDot& dot : marks) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot.fill);
        painter.drawEllipse(QPointF(dot.x, dot.y), dot.radius, dot.radius);
    }
    drawLines(probe);
    // Painting is ended before removeProbeRed works on the image, so the painter no longer holds
    // it.
    painter.end();
    removeProbeRed(image);
    return image;
}

QString iconSvg() {
    // width and height fix the default rendered size at 256 pixels while the viewBox keeps the
    // shapes in their 32-unit coordinates.
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 32 32\">\n");
    const auto addRects = [&](const auto& rects) {
        for (const IconRect& rect : rects)
            svg += QStringLiteral(
                       "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                       .arg(number(rect.x), number(rect.y), number(rect.width), number(rect.height),
                            number(rect.corner), svgColour(rect.fill));
    };
    const auto addLines = [&](const auto& lines) {
        for (const IconLine& line : lines)
            svg += QStringLiteral(
                       "  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke-width=\"%5\" stroke=\"%6\" "
                       "stroke-linecap=\"round\"/>\n")
                       .arg(number(line.x1), number(line.y1), number(line.x2), number(line.y2),
                            number(line.width), svgColour(line.stroke));
    };
    addRects(background);
    addLines(traces);
    addRects(chip);
    for (const IconDot& dot : marks)
        svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                   .arg(number(dot.x), number(dot.y), number(dot.radius), svgColour(dot.fill));
    addLines(probe);
    svg += QStringLiteral("</svg>\n");
    return svg;
}

} // namespace harnvik::pictures
