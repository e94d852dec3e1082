#include "pin_pictures.h"

#include "packages.h"
#include "painting.h"

#include "core/text.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace harnvik::pictures {

namespace {

struct CloseUp {
    Package package;
    QRectF area;             // where the part lies, leads and pads included
    QPointF designator;      // where its name stands
    Qt::Alignment alignment; // of the name to that point
    int numberGap;           // from the pad's outer edge to the middle of the pin number
};

constexpr std::array<CloseUp, 4> closeUps{{
    {Package::Soic8, {52, 38, 141, 164}, {122.5, 22}, Qt::AlignCenter, 11},
    {Package::Dip18, {18, 64, 210, 108}, {10, 12}, Qt::AlignLeft | Qt::AlignTop, 10},
    {Package::Sot23, {56, 46, 133, 128}, {12, 12}, Qt::AlignLeft | Qt::AlignTop, 11},
    {Package::To220, {62, 10, 140, 178}, {8, 12}, Qt::AlignLeft | Qt::AlignTop, 10},
}};

// Traces that leave a pin other than straight out: the regulators' outer legs run sideways, clear
// of the names written under the legs.
struct TraceDirection {
    Package package;
    int pin;
    QPointF direction;
};
constexpr std::array<TraceDirection, 2> traceDirections{{
    {Package::To220, 1, {-1, 0}},
    {Package::To220, 3, {1, 0}},
}};

QPointF traceDirectionOf(Package package, const Lead& lead) {
    for (const TraceDirection& entry : traceDirections)
        if (entry.package == package && entry.pin == lead.pin)
            return entry.direction;
    return lead.outward;
}

// What the legs of a regulator carry, written under their numbers.
constexpr std::array<std::string_view, 3> regulatorLegs{"IN", "GND", "OUT"};

const CloseUp& closeUpOf(Package package) {
    for (const CloseUp& closeUp : closeUps)
        if (closeUp.package == package)
            return closeUp;
    throw std::logic_error("every measured package has a close-up");
}

// Where a pad's outer edge lies along its lead's way out.
QPointF padEdge(const Lead& lead) {
    const QRectF& pad = lead.pad;
    if (lead.outward.x() < 0)
        return {pad.left(), pad.center().y()};
    if (lead.outward.x() > 0)
        return {pad.right(), pad.center().y()};
    if (lead.outward.y() < 0)
        return {pad.center().x(), pad.top()};
    return {pad.center().x(), pad.bottom()};
}

// Each pin's trace runs away from the part to a via, or off the picture; their lengths vary so
// that the vias do not stand in a row.
void drawPinTraces(QPainter& painter, const Footprint& footprint, Side side, const QSizeF& size) {
    const double width = footprint.throughHole() ? 7 : 6;
    for (const Lead& lead : footprint.leads) {
        const QPointF start = lead.pad.center();
        const QPointF direction = traceDirectionOf(footprint.package, lead);
        const double reach = 24 + (lead.pin * 7 % 4) * 7;
        QPointF end = direction == lead.outward ? padEdge(lead) + direction * reach : start + direction * 400;
        const bool offPicture =
            end.x() < 8 || end.y() < 8 || end.x() > size.width() - 8 || end.y() > size.height() - 8;
        if (offPicture)
            end = start + direction * 400;
        const std::array<QPointF, 2> run{start, end};
        drawTrace(painter, run, width, side);
        if (!offPicture)
            drawVia(painter, end, 6, side);
    }
}

// A few traces that pass by, so that the part sits on a board rather than on a colour.
void drawPassingTraces(QPainter& painter, Side side, const QSizeF& size) {
    const double w = size.width(), h = size.height();
    const std::array<QPointF, 3> first{QPointF(-4, h * 0.93), QPointF(w * 0.3, h * 0.93),
                                       QPointF(w * 0.36, h + 4)};
    const std::array<QPointF, 3> second{QPointF(w + 4, h * 0.05), QPointF(w * 0.88, h * 0.05),
                                        QPointF(w * 0.8, -4)};
    drawTrace(painter, first, 4, side);
    drawTrace(painter, second, 4, side);
}

void drawSilkscreen(QPainter& painter, const Footprint& footprint, Side side) {
    const QRectF& body = footprint.body;
    const double line = 2;
    const Lead& first = footprint.lead(1);
    switch (footprint.package) {
    case Package::Soic8:
        // Lines along the ends of the body, and a dot beside pad 1.
        painter.save();
        painter.setPen(QPen(paletteOf(side).silkscreen, line));
        painter.drawLine(QPointF(body.left(), body.top() - 5), QPointF(body.right(), body.top() - 5));
        painter.drawLine(QPointF(body.left(), body.bottom() + 5), QPointF(body.right(), body.bottom() + 5));
        painter.restore();
        drawSilkDot(painter, QPointF(first.pad.left() + 4, first.pad.top() - 9), 3.5, side);
        break;
    case Package::Dip18: {
        const QRectF outline = body.adjusted(-3, -3, 3, 3);
        drawSilkOutline(painter, outline, line, side);
        break;
    }
    case Package::Sot23: {
        // Lines at the ends of the body only: the pads leave no room between them.
        painter.save();
        painter.setPen(QPen(paletteOf(side).silkscreen, line));
        const QRectF outline = body.adjusted(-6, 0, 6, 0);
        painter.drawLine(outline.topLeft(), outline.bottomLeft());
        painter.drawLine(outline.topRight(), outline.bottomRight());
        painter.restore();
        drawSilkDot(painter, QPointF(first.pad.left() - 8, first.pad.center().y()), 3.5, side);
        break;
    }
    case Package::To220:
        drawSilkOutline(painter, footprint.tab.united(body).adjusted(-5, -5, 5, 5), line, side);
        drawSilkDot(painter, QPointF(first.pad.left() - 5, first.pad.top() - 2), 3.5, side);
        break;
    default:
        break;
    }
}

void drawPinNumbers(QPainter& painter, const Footprint& footprint, const CloseUp& closeUp, Side side) {
    for (const Lead& lead : footprint.leads) {
        const QPointF centre = padEdge(lead) + lead.outward * closeUp.numberGap;
        drawRimmedText(painter, QString::number(lead.pin), centre, 12, side);
        if (footprint.package == Package::To220) {
            const std::string_view name = regulatorLegs[static_cast<std::size_t>(lead.pin - 1)];
            drawRimmedText(painter, latin1(name), centre + QPointF(0, 13), 10, side);
        }
    }
}

} // namespace

QImage pinPicture(const MeasurementPoint& point, int scale) {
    const Component component = point.component;
    const Side side = sideOf(component);
    const CloseUp& closeUp = closeUpOf(packageOf(component));
    const Footprint footprint = footprintOf(closeUp.package, closeUp.area);
    const PictureSize pictureSize = pinPictureSizeOf(component);
    const QSizeF size(pictureSize.width, pictureSize.height);
    QImage image = blankBoard(pictureSize, scale, side);
    {
        QPainter painter(&image);
        prepare(painter, scale);
        drawPassingTraces(painter, side, size);
        drawPinTraces(painter, footprint, side, size);
    }
    // The close-ups are enlarged: so is the grain of their mask.
    addMaskTexture(image, static_cast<std::uint32_t>(component) * 7919U + 17U, 2 * scale);
    {
        QPainter painter(&image);
        prepare(painter, scale);
        drawSilkscreen(painter, footprint, side);
        const std::string_view designator = point.group().designator;
        drawSilkText(painter, latin1(designator), closeUp.designator, 16, closeUp.alignment, side);
        drawPads(painter, footprint);
        drawPart(painter, footprint, Detail::CloseUp);
        drawPinNumbers(painter, footprint, closeUp, side);
    }
    removeProbeRed(image);
    const QPointF probe = footprint.lead(point.pin).probe;
    stampProbeMark(image,
                   QPoint(static_cast<int>(std::lround(probe.x())), static_cast<int>(std::lround(probe.y()))),
                   scale);
    return image;
}

} // namespace harnvik::pictures
