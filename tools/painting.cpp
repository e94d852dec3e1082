#include "painting.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace harnvik::pictures {

namespace {

// Indexed by the Side enum's value in paletteOf, so the order must stay Component first, Under
// second.
constexpr std::array<Palette, 2> palettes{{
    {componentSideMask, componentSideMaskCopper, componentSideSilkscreen},
    {undersideMask, undersideMaskCopper, undersideSilkscreen},
}};

// loadFonts fails unless both files register; the bold face is needed because silkscreenFont
// always asks for bold.
constexpr std::array<const char*, 2> fontFiles{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
constexpr const char* fontFamily = "DejaVu Sans";

// A well-mixed hash of a pixel position: the texture must not depend on drawing order or on a
// library's random generator.
std::uint32_t mix(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

int clampChannel(int value) {
    return std::clamp(value, 0, 255);
}

} // namespace

const Palette& paletteOf(Side side) {
    return palettes[static_cast<std::size_t>(side)];
}

// Stops at the first file that will not register; then checks that a bold request for the family
// resolves to that family rather than to a substitute.
bool loadFonts() {
    for (const char* file : fontFiles)
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            return false;
    QFont font(QString::fromLatin1(fontFamily));
    font.setBold(true);
    return QFontInfo(font).family() == QLatin1String(fontFamily);
}

QFont silkscreenFont(int pixelSize) {
    QFont font(QString::fromLatin1(fontFamily));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    // NoFontMerging stops Qt from taking missing glyphs from some other installed font, which
    // would make output depend on the machine.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

QImage blankBoard(PictureSize size, int scale, Side side) {
    // The image is allocated at the scaled size, and every later coordinate is multiplied by the
    // same scale in prepare.
    const PictureSize pixels = size.times(scale);
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    image.fill(paletteOf(side).mask);
    return image;
}

void addMaskTexture(QImage& image, std::uint32_t seed, int grain) {
    // The nonzero steps move a channel by at most 2, so the texture stays a faint variation of the
    // fill colour.
    constexpr std::array<int, 8> steps{-2, -1, 1, 2, 0, 0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Every pixel in the same grain-by-grain cell gets the same hash and so the same
            // shift; with grain 3, x from 0 to 2 all give cellX 0. grain must be above zero.
            const auto cellX = static_cast<std::uint32_t>(x / grain),
                       cellY = static_cast<std::uint32_t>(y / grain);
            // The seed enters only through the row's hash, so a different seed changes the pattern
            // of every row.
            const std::uint32_t hash = mix(cellX * 0x9e3779b1U ^ mix(cellY + seed));
            // Half the cells untouched, which keeps the files small; now and then a fleck of glass
            // fibre showing through.
            int delta = steps[hash % steps.size()];
            // About one cell in 97 is a fleck; its 6 adds to the step already chosen, giving a
            // lift of 4 to 8.
            if (hash % 97 == 0)
                delta += 6;
            const QRgb pixel = line[x];
            // All three channels move by the same delta, which keeps the hue; the clamp stops a
            // very dark or very light mask from wrapping around.
            line[x] = qRgb(clampChannel(qRed(pixel) + delta), clampChannel(qGreen(pixel) + delta),
                           clampChannel(qBlue(pixel) + delta));
        }
    }
}

// Scaling first means every later coordinate is given in 1x units while Qt rasterises at the full
// resolution.
void prepare(QPainter& painter, int scale) {
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

void drawTrace(QPainter& painter, std::span<const QPointF> points, double width, Side side) {
    painter.save();
    // Round caps and joins let the polyline's segments meet without notches at the corners.
    painter.setPen(QPen(paletteOf(side).maskCopper, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    painter.restore();
}

void drawVia(QPainter& painter, QPointF centre, double radius, Side side) {
    painter.save();
    painter.setPen(Qt::NoPen);
    // Tented vias: the mask covers the ring, which shows as a raised lighter disc.
    painter.setBrush(paletteOf(side).maskCopper.lighter(112));
    // The outer disc is the tented ring, and the smaller dark disc at 0.42 of the radius is the
    // drilled hole.
    painter.drawEllipse(around(centre, radius));
    painter.setBrush(paletteOf(side).mask.darker(190));
    painter.drawEllipse(around(centre, radius * 0.42));
    painter.restore();
}

void drawSmdPad(QPainter& painter, const QRectF& pad) {
    painter.save();
    // Solder on a pad is duller than a part's leads.
    QLinearGradient shine(pad.topLeft(), pad.bottomRight());
    shine.setColorAt(0, padSolderLit);
    shine.setColorAt(1, padSolderShadowed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    // The corner is 15% of the shorter side; for a 10 by 4 pad that is 0.6.
    const double corner = std::min(pad.width(), pad.height()) * 0.15;
    painter.drawRoundedRect(pad, corner, corner);
    painter.restore();
}

void drawRoundPad(QPainter& painter, QPointF centre, double radius, bool squareForPinOne) {
    painter.save();
    // The gradient's centre is moved up and left, so the highlight falls on the top left of the
    // dome.
    QRadialGradient dome(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.5);
    dome.setColorAt(0, tinBright);
    dome.setColorAt(0.5, tin);
    dome.setColorAt(1, tinDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dome);
    // A square pad marks pin one.
    if (squareForPinOne)
        painter.drawRoundedRect(around(centre, radius), radius * 0.15, radius * 0.15);
    else
        painter.drawEllipse(around(centre, radius));
    painter.restore();
}

void drawGoldPad(QPainter& painter, QPointF centre, double radius) {
    painter.save();
    QRadialGradient shine(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    shine.setColorAt(0, goldBright);
    shine.setColorAt(1, gold.darker(125));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawEllipse(around(centre, radius));
    painter.restore();
}

void drawSolderJoint(QPainter& painter, QPointF centre, double radius) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tinDark);
    painter.drawEllipse(around(centre, radius));
    // Three layers: a dark disc at full radius, the shaded cone at 0.86 of it, then the bright
    // lead end; the dark rim left between them reads as the cone's edge.
    QRadialGradient cone(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.2);
    cone.setColorAt(0, tinBright);
    cone.setColorAt(0.35, tin);
    cone.setColorAt(1, tinDark.darker(130));
    painter.setBrush(cone);
    painter.drawEllipse(around(centre, radius * 0.86));
    // The clipped end of the lead at the tip of the cone.
    painter.setBrush(tinBright);
    painter.drawEllipse(around(centre, std::max(0.7, radius * 0.22)));
    painter.restore();
}

void drawChipPassive(QPainter& painter, const QRectF& area, bool vertical, Passive kind) {
    painter.save();
    painter.setPen(Qt::NoPen);
    // Each end cap takes 24% of the length; an area 20 wide gets caps 4.8 wide and a middle 10.4
    // wide.
    const double length = vertical ? area.height() : area.width();
    const double end = length * 0.24;
    QRectF first = area, second = area, middle = area;
    if (vertical) {
        first.setHeight(end);
        second.setTop(area.bottom() - end);
        middle.adjust(0, end, 0, -end);
    } else {
        first.setWidth(end);
        second.setLeft(area.right() - end);
        middle.adjust(end, 0, -end, 0);
    }
    const QColor body = kind == Passive::Resistor    ? resistorBody
                        : kind == Passive::Capacitor ? capacitorBody
                                                     : ferriteBody;
    QLinearGradient face(area.topLeft(), vertical ? area.topRight() : area.bottomLeft());
    face.setColorAt(0, body.lighter(135));
    face.setColorAt(1, body.darker(115));
    painter.setBrush(face);
    // The body reaches under the end caps and is a shade narrower than they are.
    painter.drawRect(vertical ? middle.adjusted(0.4, -0.5, -0.4, 0.5)
                              : middle.adjusted(-0.5, 0.4, 0.5, -0.4));
    // The caps are drawn after the body, so they cover the 0.5 by which the body reaches into
    // them.
    drawSmdPad(painter, first);
    drawSmdPad(painter, second);
    painter.restore();
}

void drawElectrolytic(QPainter& painter, QPointF centre, double radius, Side side) {
    painter.save();
    // With a square body and a corner radius equal to the circle's radius, the shadow comes out
    // round.
    drawShadow(painter, around(centre, radius), radius, std::max(1.5, radius * 0.15));
    painter.setPen(Qt::NoPen);
    // The printed sleeve rolled over the can's rim, with its pale minus stripe on the left.
    painter.setBrush(electrolyticSleeve);
    painter.drawEllipse(around(centre, radius));
    painter.setBrush(electrolyticStripe);
    // Qt's angles are in sixteenths of a degree: the pie starts at 150 degrees and spans 60, so it
    // is centred on 180, the left side.
    painter.drawPie(around(centre, radius), 150 * 16, 60 * 16);
    // The aluminium top with its pressed vent.
    QRadialGradient metal(centre - QPointF(radius * 0.3, radius * 0.35), radius * 1.2);
    metal.setColorAt(0, canTopBright);
    metal.setColorAt(0.6, canTop);
    metal.setColorAt(1, canTopRim);
    painter.setBrush(metal);
    // The can top at 0.8 of the radius leaves a ring of sleeve visible all round.
    painter.drawEllipse(around(centre, radius * 0.8));
    painter.setPen(QPen(canVent, std::max(0.8, radius * 0.07)));
    const double arm = radius * 0.42;
    painter.drawLine(centre + QPointF(-arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre + QPointF(0, -arm), centre + QPointF(0, arm));
    painter.setPen(Qt::NoPen);
    // The can's drawing state is dropped here; the silkscreen routines below set their own pens.
    painter.restore();
    // Silkscreen: the outline around the can, and the mark of the positive lead on the right.
    const double line = std::max(0.9, radius * 0.07);
    // The outline clears the can by at least 1.5; a can of radius 10 gets a ring of radius 11.5.
    const double ring = radius + std::max(1.5, radius * 0.12);
    drawSilkCircle(painter, centre, ring, line, side);
    painter.save();
    painter.setPen(QPen(paletteOf(side).silkscreen, line));
    // The plus sits up and to the right, just beyond the outline on the diagonal.
    const QPointF plus = centre + QPointF(ring * 0.95, -ring * 0.95);
    const double bar = std::max(1.5, radius * 0.2);
    painter.drawLine(plus - QPointF(bar, 0), plus + QPointF(bar, 0));
    painter.drawLine(plus - QPointF(0, bar), plus + QPointF(0, bar));
    painter.restore();
}

void drawShadow(QPainter& painter, const QRectF& body, double radius, double reach) {
    painter.save();
    painter.setPen(Qt::NoPen);
    constexpr int steps = 4;
    // Largest layer first, each smaller one drawn over it, all offset down and right by half and
    // six tenths of the reach.
    for (int step = steps; step >= 1; --step) {
        const double grow = reach * step / steps;
        painter.setBrush(shadow);
        painter.drawRoundedRect(body.translated(reach * 0.5, reach * 0.6).adjusted(-grow, -grow, grow, grow),
                                radius + grow, radius + grow);
    }
    painter.restore();
}

void drawSilkText(QPainter& painter, const QString& text, QPointF anchor, int pixelSize,
                  Qt::Alignment alignment, Side side) {
    painter.save();
    painter.setFont(silkscreenFont(pixelSize));
    painter.setPen(paletteOf(side).silkscreen);
    // A box around the anchor, placed so that the alignment pins the text's edge or centre to it.
    const double span = 400;
    double left = anchor.x() - span / 2, top = anchor.y() - span / 2;
    if (alignment & Qt::AlignLeft)
        left = anchor.x();
    else if (alignment & Qt::AlignRight)
        left = anchor.x() - span;
    if (alignment & Qt::AlignTop)
        top = anchor.y();
    else if (alignment & Qt::AlignBottom)
        top = anchor.y() - span;
    // The same alignment flags go to Qt, so the text is aligned within the box on the edge that
    // the box was placed against.
    painter.drawText(QRectF(left, top, span, span), static_cast<int>(alignment), text);
    painter.restore();
}

void drawRimmedText(QPainter& painter, const QString& text, QPointF centre, int pixelSize, Side side) {
    const QFont font = silkscreenFont(pixelSize);
    // The tight bounds are measured from the baseline origin, so subtracting their centre puts the
    // middle of the ink on `centre`.
    const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
    // Whole pixels, so that the glyphs sit on the grid as the text of a label would.
    const QPointF baseline(std::round(centre.x() - bounds.center().x()),
                           std::round(centre.y() - bounds.center().y()));
    painter.save();
    painter.setFont(font);
    // The rim: the text again in the dark of the mask, a pixel off in every direction.
    painter.setPen(paletteOf(side).mask.darker(260));
    // The eight neighbouring offsets are drawn before the main text, which then covers their
    // middle and leaves only the rim.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                painter.drawText(baseline + QPointF(dx, dy), text);
    painter.setPen(paletteOf(side).silkscreen);
    painter.drawText(baseline, text);
    painter.restore();
}

void drawSilkOutline(QPainter& painter, const QRectF& outline, double width, Side side) {
    painter.save();
    painter.setPen(QPen(paletteOf(side).silkscreen, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
    painter.restore();
}

void drawSilkCircle(QPainter& painter, QPointF centre, double radius, double width, Side side) {
    painter.save();
    painter.setPen(QPen(paletteOf(side).silkscreen, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(around(centre, radius));
    painter.restore();
}

void drawSilkDot(QPainter& painter, QPointF centre, double radius, Side side) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(paletteOf(side).silkscreen);
    painter.drawEllipse(around(centre, radius));
    painter.restore();
}

// Only the RGB bits are compared, so a match is found whatever the alpha byte holds.
void removeProbeRed(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffffU) == (probeRed & 0xffffffU))
                line[x] = probeRedStandIn;
    }
}

void stampProbeMark(QImage& image, QPoint centre, int scale) {
    // For the 11 rows, half is 5, so the rows run from five above the centre to five below.
    const int half = static_cast<int>(probeMarkRows.size()) / 2;
    for (std::size_t row = 0; row < probeMarkRows.size(); ++row) {
        const int y = centre.y() - half + static_cast<int>(row);
        // A row of width 7 gives reach 3 and covers centre.x() minus 3 to plus 3; the widths are
        // odd, so each row stays centred.
        const int reach = probeMarkRows[row] / 2;
        // Each 1x pixel becomes a scale-by-scale block, so the mark lands in the same place at any
        // scale.
        for (int x = centre.x() - reach; x <= centre.x() + reach; ++x)
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel(x * scale + dx, y * scale + dy, probeRed);
    }
}

bool savePng(const QImage& image, const QString& path) {
    // Converting to RGB888 drops the alpha channel, so the file is 24-bit whatever the image's own
    // format.
    return image.convertToFormat(QImage::Format_RGB888).save(path, "PNG");
}

} // namespace harnvik::pictures
