#pragma once

// The board's materials and the small things every picture is made of: solder mask, traces under the
// mask, vias, pads, passives, silkscreen text, and the probe mark.

#include "colours.h"
#include "window/picture_sizes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace harnvik::pictures {

// The two faces of the board have masks of different tints, so that the technician never mistakes
// one for the other.
enum class Side : std::uint8_t { Component, Under };

struct Palette {
    QColor mask;       // solder mask over bare laminate
    QColor maskCopper; // solder mask over copper: traces show through lighter
    QColor silkscreen;
};
const Palette& paletteOf(Side side);

// The one red the pictures may hold, and only in the probe mark.
inline constexpr QRgb probeRed = qRgb(255, 0, 0);
// What anything else drawn in the probe mark's red becomes.
inline constexpr QRgb probeRedStandIn = qRgb(254, 0, 0);

// Loads the DejaVu faces from fonts-dejavu-core by path, so that no other font can stand in for them
// and the pictures come out the same on every machine; false when they are missing.
bool loadFonts();
QFont silkscreenFont(int pixelSize);

// A blank board of the side's mask colour, `scale` times the size each way.
QImage blankBoard(PictureSize size, int scale, Side side);

// The square that holds the circle of `radius` round `centre`.
inline QRectF around(QPointF centre, double radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// Fine unevenness of the mask in square cells `grain` pixels wide, the same for the same seed.
void addMaskTexture(QImage& image, std::uint32_t seed, int grain);

// A painter with anti-aliasing for curves and text that draws in 1x pixels onto a picture of the
// given scale: every shape is drawn at the picture's own resolution, none is enlarged afterwards.
void prepare(QPainter& painter, int scale);

void drawTrace(QPainter& painter, std::span<const QPointF> points, double width, Side side);
void drawVia(QPainter& painter, QPointF centre, double radius, Side side);
void drawSmdPad(QPainter& painter, const QRectF& pad);
void drawRoundPad(QPainter& painter, QPointF centre, double radius, bool squareForPinOne);
void drawGoldPad(QPainter& painter, QPointF centre, double radius);

// The solder cone around a through-hole lead, seen from the side its lead comes out of.
void drawSolderJoint(QPainter& painter, QPointF centre, double radius);

enum class Passive : std::uint8_t { Resistor, Capacitor, Ferrite };
// A chip resistor or capacitor on its two pads; `vertical` puts its ends above and below.
void drawChipPassive(QPainter& painter, const QRectF& area, bool vertical, Passive kind);

// An aluminium electrolytic capacitor seen from above: the printed sleeve, the vented can top.
void drawElectrolytic(QPainter& painter, QPointF centre, double radius, Side side);

// A soft shadow under a part, so that it stands off the board.
void drawShadow(QPainter& painter, const QRectF& body, double radius, double reach);

void drawSilkText(QPainter& painter, const QString& text, QPointF anchor, int pixelSize,
                  Qt::Alignment alignment, Side side);
// Silkscreen text with a dark rim, readable where it crosses a trace or a pad.
void drawRimmedText(QPainter& painter, const QString& text, QPointF centre, int pixelSize, Side side);
void drawSilkOutline(QPainter& painter, const QRectF& outline, double width, Side side);
void drawSilkCircle(QPainter& painter, QPointF centre, double radius, double width, Side side);
void drawSilkDot(QPainter& painter, QPointF centre, double radius, Side side);

// The probe mark is 11 pixels across, in rows of these widths, drawn pixel by pixel so that it is
// the same on every pin picture; at 2x each of its pixels is a square of four.
inline constexpr std::array<int, 11> probeMarkRows{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7};

// Turns every pixel of the probe mark's red into a red one step darker: anti-aliased drawing may
// produce it by accident, and the mark must be the only thing of that colour.
void removeProbeRed(QImage& image);
// `centre` in 1x pixels.
void stampProbeMark(QImage& image, QPoint centre, int scale);

// Writes a 24-bit PNG (no alpha channel); false on failure.
bool savePng(const QImage& image, const QString& path);

} // namespace harnvik::pictures
