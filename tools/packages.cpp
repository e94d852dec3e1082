/*
 * Lays out the footprint of each package kind inside a given area and paints its pads and its
 * part. footprintOf builds a body, an optional tab and one Lead per pin (root on the body, tip,
 * probe point, outward direction, pad), every size a proportion of the area. drawPads paints the
 * pads; drawPart then paints leads, body and pin-1 marks over them, so the pads must be painted
 * first. Detail switches between the plain board rendering and a close-up one with fillets, edge
 * lines, larger shadows and shaded dimples. A fixed table gives each measured component its
 * package.
 */
#include "packages.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace harnvik::pictures {

namespace {

// Gull-wing leads on the left and right: the small outline packages.
Footprint dualRow(Package package, int pins, const QRectF& area) {
    Footprint footprint{package, {}, {}, {}};
    // Leads take 19% of the width on each side, leaving the middle 62% for the body.
    const double leadLength = area.width() * 0.19;
    footprint.body = area.adjusted(leadLength, 0, -leadLength, 0);
    // Pins run down the left side and back up the right: with 8 pins, indices 4 to 7 map to slots
    // 3 down to 0, so pin 5 is bottom right and pin 8 top right.
    const int perSide = pins / 2;
    const double pitch = area.height() / perSide;
    const double padWidth = pitch * 0.6;
    const double padLength = leadLength * 0.9;
    for (int index = 0; index < pins; ++index) {
        const bool left = index < perSide;
        const int slotFromTop = left ? index : pins - 1 - index;
        const double y = area.top() + pitch * (slotFromTop + 0.5);
        const double out = left ? -1 : 1;
        const double edge = left ? area.left() : area.right();
        Lead lead{};
        lead.pin = index + 1;
        lead.root = {left ? footprint.body.left() : footprint.body.right(), y};
        // out is -1 on the left, so subtracting out times a length moves inward from the outer
        // edge: the tip sits 22% and the probe point 45% of the lead length inside it.
        lead.tip = {edge - out * leadLength * 0.22, y};
        lead.probe = {edge - out * leadLength * 0.45, y};
        lead.outward = {out, 0};
        lead.width = pitch * 0.34;
        // Each pad starts at the outer edge and reaches 90% of the lead length toward the body.
        lead.pad = QRectF(left ? edge : edge - padLength, y - padWidth / 2, padLength, padWidth);
        lead.padShape = PadShape::Rect;
        footprint.leads.push_back(lead);
    }
    return footprint;
}

Footprint quadFlat(const QRectF& area) {
    Footprint footprint{Package::Qfp64, {}, {}, {}};
    constexpr int perSide = 16;
    // The lead length is taken from the width on all four sides, so the layout assumes a square
    // area.
    const double leadLength = area.width() * 0.1;
    footprint.body = area.adjusted(leadLength, leadLength, -leadLength, -leadLength);
    // Dividing by 17 rather than 16 leaves one pitch of bare body at each corner: slot 0 sits one
    // pitch in and slot 15 one pitch short of the far corner.
    const double pitch = footprint.body.width() / (perSide + 1);
    // Counter-clockwise: down the left side, along the bottom, up the right side, back along the top.
    const std::array<QPointF, 4> outward{{{-1, 0}, {0, 1}, {1, 0}, {0, -1}}};
    for (int side = 0; side < 4; ++side) {
        for (int slot = 0; slot < perSide; ++slot) {
            const double along = pitch * (slot + 1);
            QPointF root;
            const QRectF& body = footprint.body;
            switch (side) {
            case 0:
                root = {body.left(), body.top() + along};
                break;
            case 1:
                root = {body.left() + along, body.bottom()};
                break;
            case 2:
                root = {body.right(), body.bottom() - along};
                break;
            default:
                root = {body.right() - along, body.top()};
                break;
            }
            const QPointF out = outward[static_cast<std::size_t>(side)];
            Lead lead{};
            // Pins 1 to 16 run down the left, 17 to 32 along the bottom left to right, 33 to 48 up
            // the right, and 49 to 64 along the top right to left.
            lead.pin = side * perSide + slot + 1;
            lead.root = root;
            lead.tip = root + out * leadLength * 0.9;
            lead.probe = root + out * leadLength * 0.6;
            lead.outward = out;
            lead.width = pitch * 0.45;
            // The probe point and the pad centre both sit 60% of the lead length out from the
            // body.
            const QPointF padCentre = root + out * leadLength * 0.6;
            const double across = pitch * 0.6, length = leadLength * 0.8;
            // The pad's long side follows the lead: left and right leads get pads long in x, top
            // and bottom leads pads long in y.
            lead.pad = out.x() != 0
                           ? QRectF(padCentre.x() - length / 2, padCentre.y() - across / 2, length, across)
                           : QRectF(padCentre.x() - across / 2, padCentre.y() - length / 2, across, length);
            lead.padShape = PadShape::Rect;
            footprint.leads.push_back(lead);
        }
    }
    return footprint;
}

Footprint dualInline(const QRectF& area) {
    Footprint footprint{Package::Dip18, {}, {}, {}};
    constexpr int perSide = 9;
    // Nine pins per row across the full width; the pad radius is the smaller of 40% of the pitch
    // and 12% of the area's height, so pads fit both across and down.
    const double pitch = area.width() / perSide;
    const double padRadius = std::min(pitch * 0.4, area.height() * 0.12);
    // The body fills the middle half of the height, leaving a quarter above and below for the
    // legs.
    footprint.body =
        QRectF(area.left(), area.top() + area.height() * 0.25, area.width(), area.height() * 0.5);
    for (int pin = 1; pin <= 2 * perSide; ++pin) {
        const bool bottom = pin <= perSide;
        // Pins 1 to 9 run left to right along the bottom and pins 10 to 18 right to left along the
        // top: pin 10 gets slot 8, the rightmost.
        const int slotFromLeft = bottom ? pin - 1 : 2 * perSide - pin;
        const double x = area.left() + pitch * (slotFromLeft + 0.5);
        const double padY = bottom ? area.bottom() - padRadius : area.top() + padRadius;
        Lead lead{};
        lead.pin = pin;
        lead.root = {x, bottom ? footprint.body.bottom() : footprint.body.top()};
        lead.tip = {x, padY};
        // A through-hole pin is probed at its hole, which is also the pad centre.
        lead.probe = lead.tip;
        lead.outward = {0, bottom ? 1.0 : -1.0};
        lead.width = pitch * 0.34;
        lead.pad = around(lead.tip, padRadius);
        // Pin 1 alone gets a square pad.
        lead.padShape = pin == 1 ? PadShape::Square : PadShape::Round;
        footprint.leads.push_back(lead);
    }
    return footprint;
}

Footprint smallOutlineTransistor(const QRectF& area) {
    Footprint footprint{Package::Sot23, {}, {}, {}};
    const QPointF centre = area.center();
    // A body 76% wide and 40% high, centred in the area.
    footprint.body = QRectF(centre.x() - area.width() * 0.38, centre.y() - area.height() * 0.2,
                            area.width() * 0.76, area.height() * 0.4);
    const double leadLength = area.height() * 0.3;
    const double padWidth = area.width() * 0.22, padLength = leadLength * 0.95;
    struct Place {
        int pin;
        double x;
        bool bottom;
    };
    // Pins 1 and 2 on the bottom at a quarter of the width either side of the centre, pin 3 alone
    // at the top centre.
    const std::array<Place, 3> places{{
        {1, centre.x() - area.width() * 0.25, true},
        {2, centre.x() + area.width() * 0.25, true},
        {3, centre.x(), false},
    }};
    for (const Place& place : places) {
        const double out = place.bottom ? 1 : -1;
        const double edge = place.bottom ? area.bottom() : area.top();
        Lead lead{};
        lead.pin = place.pin;
        lead.root = {place.x, place.bottom ? footprint.body.bottom() : footprint.body.top()};
        lead.tip = {place.x, edge - out * leadLength * 0.1};
        lead.probe = {place.x, edge - out * leadLength * 0.42};
        lead.outward = {0, out};
        lead.width = area.width() * 0.12;
        lead.pad =
            QRectF(place.x - padWidth / 2, place.bottom ? edge - padLength : edge, padWidth, padLength);
        lead.padShape = PadShape::Rect;
        footprint.leads.push_back(lead);
    }
    return footprint;
}

Footprint powerTab(const QRectF& area) {
    Footprint footprint{Package::To220, {}, {}, {}};
    const double bodyWidth = area.width() * 0.8;
    const double left = area.center().x() - bodyWidth / 2;
    // The tab covers the top 40% of the height and the body runs from 34% to 70%, so the body
    // overlaps the tab's lower 6%.
    footprint.tab = QRectF(left, area.top(), bodyWidth, area.height() * 0.4);
    footprint.body = QRectF(left, area.top() + area.height() * 0.34, bodyWidth, area.height() * 0.36);
    const double pitch = bodyWidth * 0.29;
    const double padRadius = std::min(pitch * 0.42, area.height() * 0.1);
    for (int pin = 1; pin <= 3; ++pin) {
        // Pin 2 sits at the centre and pins 1 and 3 one pitch to its left and right.
        const double x = area.center().x() + (pin - 2) * pitch;
        Lead lead{};
        lead.pin = pin;
        lead.root = {x, footprint.body.bottom()};
        // The tip is inset by the pad radius, so the round pad touches the area's bottom edge.
        lead.tip = {x, area.bottom() - padRadius};
        lead.probe = lead.tip;
        lead.outward = {0, 1};
        lead.width = bodyWidth * 0.08;
        lead.pad = around(lead.tip, padRadius);
        lead.padShape = PadShape::Round;
        footprint.leads.push_back(lead);
    }
    return footprint;
}

// A strip of lead from `from` to `to`, lit across its width (a round leg) or along it (a bent foot).
void drawLeadStrip(QPainter& painter, QPointF from, QPointF to, double width, bool litAlong, Detail detail) {
    const QPointF axis = to - from;
    const double length = std::hypot(axis.x(), axis.y());
    // A zero-length strip has no direction, so nothing is drawn.
    if (length <= 0)
        return;
    const QPointF unit = axis / length;
    // The unit normal is the axis turned a quarter turn; half the width along it either way gives
    // the strip's long edges.
    const QPointF normal(-unit.y(), unit.x());
    const QPointF half = normal * (width / 2);
    const QPolygonF strip{{from + half, to + half, to - half, from - half}};
    // Lit along, the gradient runs from `from` to `to`; lit across, it runs from one long edge to
    // the other.
    QLinearGradient light = litAlong ? QLinearGradient(from, to) : QLinearGradient(from + half, from - half);
    if (litAlong) {
        // Shadowed where it leaves the body, bright on the shoulder, dull on the bend, bright foot.
        light.setColorAt(0, leadRoot);
        light.setColorAt(0.22, leadShoulder);
        light.setColorAt(0.42, leadBend);
        light.setColorAt(0.62, leadFootLit);
        light.setColorAt(1, leadEnd);
    } else {
        light.setColorAt(0, tinDark);
        light.setColorAt(0.35, tinBright);
        light.setColorAt(1, tinDark.darker(115));
    }
    // Up close, a dark edge parts the polished lead from the duller solder of its pad.
    painter.setPen(detail == Detail::CloseUp ? QPen(leadEdge, 1.0) : QPen(Qt::NoPen));
    painter.setBrush(light);
    painter.drawPolygon(strip);
    // Cleared so that later fills are not outlined with the lead-edge pen.
    painter.setPen(Qt::NoPen);
}

// Through-hole legs: a wide shoulder next to the body, for `shoulder` of the way, then the narrow
// leg going down into its hole.
void drawLegs(QPainter& painter, const Footprint& footprint, double shoulder, Detail detail) {
    for (const Lead& lead : footprint.leads) {
        // The knee divides root to tip at `shoulder`: 0.45 for a DIP and 0.3 for a TO-220.
        const QPointF knee = lead.root + (lead.tip - lead.root) * shoulder;
        drawLeadStrip(painter, lead.root, knee, lead.width * 1.7, false, detail);
        // The narrow leg starts half a unit back toward the body so that it overlaps the shoulder
        // and no seam shows between them.
        drawLeadStrip(painter, knee - lead.outward * 0.5, lead.tip, lead.width, false, detail);
        painter.setBrush(tinDark);
        // A dark end where the leg goes into its hole.
        painter.drawEllipse(around(lead.tip, lead.width * 0.5));
    }
}

// Gull-wing leads, bent down onto their pads.
void drawGullWings(QPainter& painter, const Footprint& footprint, Detail detail) {
    for (const Lead& lead : footprint.leads) {
        if (detail == Detail::CloseUp) {
            // A solder fillet where the foot meets its pad.
            QRadialGradient fillet(lead.probe, lead.pad.height() * 0.7);
            fillet.setColorAt(0, filletShine);
            fillet.setColorAt(1, filletShineFaded);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fillet);
            painter.drawRect(lead.pad);
        }
        // Starts half a unit inside the body so no gap shows at the root; the body, drawn next,
        // covers that overlap.
        drawLeadStrip(painter, lead.root - lead.outward * 0.5, lead.tip, lead.width, true, detail);
    }
}

void drawBody(QPainter& painter, const QRectF& body, Detail detail) {
    // Corners round by 4% of the shorter side.
    const double corner = std::min(body.width(), body.height()) * 0.04;
    // The last argument is 5.0 close up and 1.2 on a board view.
    drawShadow(painter, body, corner, detail == Detail::CloseUp ? 5.0 : 1.2);
    QLinearGradient moulding(body.topLeft(), body.bottomRight());
    moulding.setColorAt(0, epoxyLight);
    moulding.setColorAt(0.35, epoxy);
    moulding.setColorAt(1, epoxy.darker(130));
    painter.setPen(Qt::NoPen);
    painter.setBrush(moulding);
    painter.drawRoundedRect(body, corner, corner);
    if (detail == Detail::CloseUp) {
        // The lit upper and left edges of the moulding.
        painter.setPen(QPen(mouldingEdge, 1.2));
        // The lit edges are drawn 1.5 units inside the body's outline.
        const QRectF edge = body.adjusted(1.5, 1.5, -1.5, -1.5);
        painter.drawLine(edge.topLeft(), edge.topRight());
        painter.drawLine(edge.topLeft(), edge.bottomLeft());
        painter.setPen(Qt::NoPen);
    }
}

// The moulded dimple that marks pin 1.
void drawDimple(QPainter& painter, QPointF centre, double radius, Detail detail) {
    painter.setPen(Qt::NoPen);
    if (detail == Detail::Board) {
        painter.setBrush(dimpleSmall);
        // On a board view the dimple is a flat dot with a radius of at least 1 unit, so it still
        // shows on a small part.
        painter.drawEllipse(around(centre, std::max(1.0, radius)));
        return;
    }
    // The gradient centre is shifted down and right by 30% of the radius, so the darkest part of
    // the hollow is off centre.
    QRadialGradient hollow(centre + QPointF(radius * 0.3, radius * 0.3), radius * 1.2);
    hollow.setColorAt(0, dimpleDeep);
    hollow.setColorAt(0.75, dimpleFloor);
    hollow.setColorAt(1, dimpleRim);
    painter.setBrush(hollow);
    painter.drawEllipse(around(centre, radius));
}

void drawTab(QPainter& painter, const QRectF& tab, Detail detail) {
    drawShadow(painter, tab, 1, detail == Detail::CloseUp ? 4.0 : 1.0);
    QLinearGradient metal(tab.topLeft(), tab.topRight());
    metal.setColorAt(0, tabLeft);
    metal.setColorAt(0.3, tabShine);
    metal.setColorAt(0.65, tabMiddle);
    metal.setColorAt(1, tabRight);
    // The tab's top corners are cut away.
    const double cut = tab.width() * 0.07;
    const QPolygonF outline{{tab.left(), tab.top() + cut},        {tab.left() + cut, tab.top() + cut},
                            {tab.left() + cut, tab.top()},        {tab.right() - cut, tab.top()},
                            {tab.right() - cut, tab.top() + cut}, {tab.right(), tab.top() + cut},
                            {tab.right(), tab.bottom()},          {tab.left(), tab.bottom()}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(metal);
    painter.drawPolygon(outline);
    const QPointF hole = tabHole(tab);
    // The hole radius is the smaller of 15% of the width and 30% of the height.
    const double radius = std::min(tab.width() * 0.15, tab.height() * 0.3);
    painter.setBrush(tabHoleRim);
    painter.drawEllipse(around(hole, radius));
    painter.setBrush(drillHole);
    // The drilled hole is 82% of the rim and shifted down and right by 10% of the radius, leaving
    // more rim on the upper left.
    painter.drawEllipse(around(hole + QPointF(radius * 0.1, radius * 0.1), radius * 0.82));
}

// One function for each package, drawing its leads, its body and the marks moulded into it over
// the pads that drawPads() has drawn.

void drawSmallOutline(QPainter& painter, const Footprint& footprint, Detail detail) {
    const QRectF& body = footprint.body;
    drawGullWings(painter, footprint, detail);
    drawBody(painter, body, detail);
    // The bevelled long edge on the side of pin 1, and the dimple next to it.
    const double bevelWidth = body.width() * 0.07;
    // The bevel is a strip of 7% of the width along the left edge, the side of pin 1 in dualRow's
    // layout.
    QLinearGradient bevel(body.topLeft(), body.topLeft() + QPointF(bevelWidth, 0));
    bevel.setColorAt(0, bevelLit);
    bevel.setColorAt(1, bevelShadowed);
    painter.setBrush(bevel);
    painter.drawRect(QRectF(body.left(), body.top(), bevelWidth, body.height()));
    const double radius = body.width() * 0.09;
    // The dimple's vertical offset is also taken from the width, 32% of it in both directions.
    drawDimple(painter, body.topLeft() + QPointF(body.width() * 0.32, body.width() * 0.32), radius, detail);
}

void drawQuadFlat(QPainter& painter, const Footprint& footprint, Detail detail) {
    const QRectF& body = footprint.body;
    drawGullWings(painter, footprint, detail);
    drawBody(painter, body, detail);
    const double shorter = std::min(body.width(), body.height());
    drawDimple(painter, body.topLeft() + QPointF(shorter * 0.14, shorter * 0.14), shorter * 0.05, detail);
}

void drawDualInline(QPainter& painter, const Footprint& footprint, Detail detail) {
    const QRectF& body = footprint.body;
    drawLegs(painter, footprint, 0.45, detail);
    drawBody(painter, body, detail);
    // The notch at the end of pin 1, and the dimple over pin 1 itself.
    painter.setBrush(dipNotch);
    const double notch = body.height() * 0.16;
    // Qt counts angles in sixteenths of a degree: starting at 90 degrees and sweeping -180 gives
    // the right half of a circle centred on the body's left edge, a half-round notch in the body's
    // left end.
    painter.drawPie(around(QPointF(body.left(), body.center().y()), notch), 90 * 16, -180 * 16);
    const double radius = body.height() * 0.1;
    // Set just above pin 1's root, on the lower-left pin of the bottom row.
    drawDimple(painter, QPointF(footprint.lead(1).root.x(), body.bottom() - radius * 2.4), radius, detail);
}

void drawPowerTab(QPainter& painter, const Footprint& footprint, Detail detail) {
    const QRectF& body = footprint.body;
    // Tab first, then legs, then body, so the body covers the lower edge of the tab.
    drawTab(painter, footprint.tab, detail);
    drawLegs(painter, footprint, 0.3, detail);
    drawBody(painter, body, detail);
    if (detail == Detail::CloseUp) {
        // The step in the moulding where it meets the tab.
        painter.setPen(QPen(mouldingStep, 1.5));
        painter.drawLine(QPointF(body.left() + 2, body.top() + body.height() * 0.16),
                         QPointF(body.right() - 2, body.top() + body.height() * 0.16));
        painter.setPen(Qt::NoPen);
    }
}

void drawTransistor(QPainter& painter, const Footprint& footprint, Detail detail) {
    drawGullWings(painter, footprint, detail);
    drawBody(painter, footprint.body, detail);
}

// Pairs each measured component with its package, read through packageOf.
struct MeasuredPart {
    Component component;
    Package package;
};

// Sized by componentCount, so this table holds exactly that many entries.
constexpr std::array<MeasuredPart, componentCount> measuredParts{{
    {Component::IC503, Package::Soic8},
    {Component::IC521, Package::Soic8},
    {Component::IC506, Package::Soic8},
    {Component::IC507, Package::Soic8},
    {Component::IC502, Package::Dip18},
    {Component::Q304, Package::Sot23},
    {Component::IC303, Package::To220},
    {Component::IC302, Package::To220},
}};

} // namespace

QPointF tabHole(const QRectF& tab) {
    // The hole is centred across the tab and 42% of the way down it; drawTab uses this same point.
    return {tab.center().x(), tab.top() + tab.height() * 0.42};
}

Package packageOf(Component component) {
    // A linear search; a component that is not in the table ends in the logic_error below.
    for (const MeasuredPart& part : measuredParts)
        if (part.component == component)
            return part.package;
    throw std::logic_error("every measured component has a package");
}

// The board view that holds a component's box tells its face: the underside is shown twice.
Side sideOf(Component component) {
    // Any box view other than ComponentSide gives the underside.
    return groupOf(component).boxView == BoardView::ComponentSide ? Side::Component : Side::Under;
}

Footprint footprintOf(Package package, const QRectF& area) {
    switch (package) {
    case Package::Soic8:
        return dualRow(package, 8, area);
    case Package::Soic14:
        return dualRow(package, 14, area);
    case Package::Dip18:
        return dualInline(area);
    case Package::Sot23:
        return smallOutlineTransistor(area);
    case Package::To220:
        return powerTab(area);
    case Package::Qfp64:
        return quadFlat(area);
    }
    // Reached only for a value outside the listed packages, which gets an empty footprint.
    return {};
}

void drawPads(QPainter& painter, const Footprint& footprint) {
    painter.save();
    for (const Lead& lead : footprint.leads) {
        // Rect pads are SMD pads; Round and Square pads are drawn round with half the pad's width
        // as radius, with the square flag set for Square.
        if (lead.padShape == PadShape::Rect)
            drawSmdPad(painter, lead.pad);
        else
            drawRoundPad(painter, lead.pad.center(), lead.pad.width() / 2, lead.padShape == PadShape::Square);
    }
    painter.restore();
}

void drawPart(QPainter& painter, const Footprint& footprint, Detail detail) {
    // save and restore keep the pens and brushes the package helpers set from leaking into later
    // painting.
    painter.save();
    switch (footprint.package) {
    case Package::Soic8:
    case Package::Soic14:
        drawSmallOutline(painter, footprint, detail);
        break;
    case Package::Qfp64:
        drawQuadFlat(painter, footprint, detail);
        break;
    case Package::Dip18:
        drawDualInline(painter, footprint, detail);
        break;
    case Package::To220:
        drawPowerTab(painter, footprint, detail);
        break;
    case Package::Sot23:
        // A SOT-23 is drawn with its leads and body only, without a pin-1 mark.
        drawTransistor(painter, footprint, detail);
        break;
    }
    painter.restore();
}

} // namespace harnvik::pictures
