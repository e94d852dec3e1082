/*
 * Paints one face of the board view as a QImage at a given scale. layOut builds a Face from that
 * side's tables and packages. The Face holds the parts with the rows expanded, and the footprints
 * of measured and filler chips. On the underside it also holds the component side's through-hole
 * leads, mirrored into solder joints. Buses, per-pin fan-out and the hand-drawn traces are added
 * in that order. boardView then paints in two passes split by addMaskTexture: copper under the
 * mask first, then silkscreen, joints and parts. It also lays out the opposite face, only to show
 * that face's vias mirrored.
 */
#include "board_views.h"

#include "board_tables.h"
#include "guide/measurement_table.h"
#include "packages.h"
#include "window/layout.h"

#include "core/text.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik::pictures {

namespace {

// Spans over the constexpr tables of one face, so a Face can be built from either side the same
// way.
struct FaceTables {
    Side side;
    std::span<const FillerPart> parts;
    std::span<const PassiveRow> rows;
    std::span<const Bus> buses;
    std::span<const TraceRun> traces;
    std::span<const Pour> pours;
    std::span<const Caption> captions;
};

// The array is indexed by the Side's value, so its order must follow the enum: Component first,
// then Under.
const FaceTables& tablesOf(Side side) {
    static const std::array<FaceTables, 2> faces{{
        {Side::Component, componentSideParts, componentSideRows, componentSideBuses, componentSideTraces,
         componentSidePours, componentSideCaptions},
        {Side::Under, undersideParts, undersideRows, undersideBuses, undersideTraces, undersidePours,
         undersideCaptions},
    }};
    return faces[static_cast<std::size_t>(side)];
}

// The first `count` corners of a trace or a pour.
template <typename Run> std::vector<QPointF> pointsOf(const Run& run) {
    std::vector<QPointF> points;
    for (const Vertex& vertex : std::span(run.points).first(static_cast<std::size_t>(run.count)))
        points.emplace_back(vertex.x, vertex.y);
    return points;
}

// Flips a point across the board's vertical centre line, as a face looks from the other side. For
// example, x 100 becomes 598 − 100 = 498, and y is unchanged.
QPointF mirrored(QPointF point) {
    return {boardViewSize.width - point.x(), point.y()};
}
// Mirroring swaps a rect's left and right sides, so the old top-right corner becomes the new
// top-left. For example, J501 at {10, 300, 62, 52} has its top-right x at 72, which mirrors to x
// 526, spanning 526 to 588.
QRectF mirrored(const QRectF& rect) {
    return {mirrored(rect.topRight()), rect.size()};
}

// The component's box from the window layout, in pixels, shrunk by the margin on each side.
QRectF boxArea(Component component) {
    const layout::PixelRect box = layout::toPixels(layout::boxOf(component).rect);
    // Inside the box, clear of the window's outline drawn over its edge.
    constexpr double margin = 3;
    return {box.left + margin, box.top + margin, box.width - 2 * margin, box.height - 2 * margin};
}

// One entry per point group whose component is on that side, in the order of pointGroups.
std::vector<Component> measuredOn(Side side) {
    std::vector<Component> components;
    for (const PointGroup& group : pointGroups)
        if (sideOf(group.component) == side)
            components.push_back(group.component);
    return components;
}

// The table's parts first, then every member of every row. Row members get an empty name and a
// zero label, so only the row's own designator is printed.
std::vector<FillerPart> partsOf(const FaceTables& tables) {
    std::vector<FillerPart> parts(tables.parts.begin(), tables.parts.end());
    for (const PassiveRow& row : tables.rows)
        for (int index = 0; index < row.count; ++index)
            parts.push_back(
                {row.kind, row.first.translated(row.step * index), "", {}, row.vertical, std::nullopt});
    return parts;
}

// A part with pins that traces leave from.
struct PinnedPart {
    std::string_view designator;
    std::vector<Lead> leads;
};

// The leads of a through-hole filler part, which the underside shows as solder joints.
std::vector<Lead> throughHoleLeads(const FillerPart& part) {
    const QRectF& r = part.rect;
    const QPointF c = r.center();
    std::vector<QPointF> spots;
    std::vector<QPointF> outward;
    switch (part.kind) {
    case Filler::Electrolytic:
        // Two leads 0.2 of the can's width either side of its centre: ±5.2 px for C301's 26 px
        // can.
        spots = {c - QPointF(r.width() * 0.2, 0), c + QPointF(r.width() * 0.2, 0)};
        break;
    case Filler::Crystal:
        spots =
            part.vertical
                ? std::vector<QPointF>{c - QPointF(0, r.height() * 0.24), c + QPointF(0, r.height() * 0.24)}
                : std::vector<QPointF>{c - QPointF(r.width() * 0.24, 0), c + QPointF(r.width() * 0.24, 0)};
        break;
    case Filler::Header: {
        // One pin per whole 12 px of length, with the pitch then spread to fill the width exactly.
        // For CN501's 240 px this gives 20 pins per row at a 12 px pitch, 40 pins in all.
        const int perRow = static_cast<int>(r.width() / 12);
        const double pitch = r.width() / perRow;
        // Pin 1 at the left of the front row, numbered along it, then back along the rear row.
        for (int i = 0; i < perRow; ++i)
            spots.emplace_back(r.left() + pitch * (i + 0.5), r.top() + r.height() * 0.7);
        for (int i = perRow - 1; i >= 0; --i)
            spots.emplace_back(r.left() + pitch * (i + 0.5), r.top() + r.height() * 0.3);
        for (int i = 0; i < 2 * perRow; ++i)
            outward.emplace_back(0, i < perRow ? 1 : -1);
        break;
    }
    // Three solder tags: two along the top edge and one near the bottom.
    case Filler::Jack:
        spots = {{r.left() + r.width() * 0.3, r.top() + r.height() * 0.15},
                 {r.left() + r.width() * 0.85, r.top() + r.height() * 0.15},
                 {r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.15}};
        break;
    default:
        break;
    }
    std::vector<Lead> leads;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Lead lead{};
        lead.pin = static_cast<int>(i) + 1;
        lead.root = lead.tip = lead.probe = spots[i];
        lead.outward = i < outward.size() ? outward[i] : QPointF(0, 1);
        lead.width = 1;
        // The pad's radius: 4.2 px for the bigger electrolytic and jack leads, 3.2 px for the
        // others.
        const double radius = part.kind == Filler::Electrolytic || part.kind == Filler::Jack ? 4.2 : 3.2;
        lead.pad = QRectF(spots[i] - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        lead.padShape = PadShape::Round;
        leads.push_back(lead);
    }
    return leads;
}

// The lead's pin number stays the same, so a mirrored header's pin 1 lands at the right end of its
// front row. The outward direction flips only in x.
Lead mirrored(const Lead& lead) {
    Lead seen = lead;
    seen.root = mirrored(lead.root);
    seen.tip = mirrored(lead.tip);
    seen.probe = mirrored(lead.probe);
    seen.outward = QPointF(-lead.outward.x(), lead.outward.y());
    seen.pad = mirrored(lead.pad);
    return seen;
}

struct Trace {
    std::vector<QPointF> points;
    double width;
};

// Everything on one face, in that face's own coordinates, before it is painted.
struct Face {
    Side side = Side::Component;
    std::vector<FillerPart> parts;
    std::vector<std::pair<std::string_view, Footprint>> chips; // measured parts and filler chips
    std::vector<PinnedPart> pinned;                            // what traces may leave from
    std::vector<Lead> joints;                                  // the other face's through-hole leads
    std::vector<QPointF> nuts;                                 // under the regulators' tabs
    std::vector<QRectF> outlines;                              // silkscreen around the joints of a part
    std::vector<QRectF> rings;
    std::vector<Trace> traces;
    std::vector<QPointF> vias;
};

// True only more than 3 px inside every edge. A bus that ends outside this gets no via and runs
// off the board instead.
bool onPicture(QPointF point) {
    return point.x() > 3 && point.y() > 3 && point.x() < boardViewSize.width - 3 &&
           point.y() < boardViewSize.height - 3;
}

// The bus uses the first pinned part with a matching designator. The selected leads are sorted by
// their distance along `turn`, so the first lead is the one nearest the turn. Each lead further
// back, by `behind` pixels, is extended by that amount on both legs, so the bends nest without
// crossing. With turn (1, 0) and pad centres at x 100 and 90, the second lead gets 10 px longer on
// both legs. Each trace has four points: the pad centre; the bend, past the pad's edge by
// firstLength + behind; a 4 px diagonal along outward + turn; and the end, along turn.
void addBus(Face& face, const Bus& bus) {
    const auto part = std::find_if(face.pinned.begin(), face.pinned.end(), [&](const PinnedPart& pinned) {
        return pinned.designator == bus.designator;
    });
    if (part == face.pinned.end())
        throw std::logic_error("a bus leaves from a part that is not there: " + std::string(bus.designator));
    std::vector<Lead> leads;
    std::copy_if(part->leads.begin(), part->leads.end(), std::back_inserter(leads),
                 [&](const Lead& lead) { return lead.pin >= bus.firstPin && lead.pin <= bus.lastPin; });
    if (leads.empty())
        throw std::logic_error("a bus takes pins that its part does not have: " +
                               std::string(bus.designator));
    const auto towardTurn = [&](const Lead& lead) {
        return lead.pad.center().x() * bus.turn.x() + lead.pad.center().y() * bus.turn.y();
    };
    std::sort(leads.begin(), leads.end(),
              [&](const Lead& a, const Lead& b) { return towardTurn(a) > towardTurn(b); });
    const double nearest = towardTurn(leads.front());
    for (const Lead& lead : leads) {
        const double behind = nearest - towardTurn(lead);
        const QPointF start = lead.pad.center();
        // Half the pad's extent in the outward direction, so the first leg is measured from the
        // pad's edge rather than its centre.
        const double padReach = std::abs(lead.outward.x()) * lead.pad.width() / 2 +
                                std::abs(lead.outward.y()) * lead.pad.height() / 2;
        const QPointF bend = start + lead.outward * (padReach + bus.firstLength + behind);
        constexpr double diagonal = 4;
        const QPointF turned = bend + (lead.outward + bus.turn) * diagonal;
        const QPointF end = turned + bus.turn * (bus.secondLength + behind);
        face.traces.push_back({{start, bend, turned, end}, bus.width});
        if (onPicture(end))
            face.vias.push_back(end);
    }
    // The pins that the bus takes need no fan-out.
    auto& remaining = part->leads;
    // The taken pins are removed from the pinned copy, so addFanOut skips them. A later bus over
    // the same pins then finds none and throws.
    remaining.erase(
        std::remove_if(remaining.begin(), remaining.end(),
                       [&](const Lead& lead) { return lead.pin >= bus.firstPin && lead.pin <= bus.lastPin; }),
        remaining.end());
}

// Each remaining pin of a chip runs a short way out to a via, as fan-out does on a real board.
void addFanOut(Face& face, const std::vector<Lead>& leads, bool sparse) {
    for (const Lead& lead : leads) {
        if (sparse && lead.pin % 2 == 0)
            continue; // the vias of every pin of a big chip would crowd
        const double padReach = std::abs(lead.outward.x()) * lead.pad.width() / 2 +
                                std::abs(lead.outward.y()) * lead.pad.height() / 2;
        // Staggers the vias over three distances. For pin 1, 5 % 3 = 2 gives 8 px; pin 2 gives 10
        // % 3 = 1, so 6 px; pin 3 gives 15 % 3 = 0, so 4 px. The cycle then repeats.
        const double reach = 4 + (lead.pin * 5 % 3) * 2;
        const QPointF start = lead.pad.center();
        const QPointF end = start + lead.outward * (padReach + reach);
        face.traces.push_back({{start, end}, 1.6});
        face.vias.push_back(end);
    }
}

// The order matters: buses run before fan-out so that their pins get no fan-out trace. Fan-out
// covers only chips on this face, not the mirrored joints. The hand-drawn traces come last.
Face layOut(Side side) {
    const FaceTables& tables = tablesOf(side);
    Face face;
    face.side = side;
    face.parts = partsOf(tables);
    for (const Component component : measuredOn(side))
        face.chips.emplace_back(groupOf(component).designator,
                                footprintOf(packageOf(component), boxArea(component)));
    for (const FillerPart& part : face.parts)
        if (part.kind == Filler::Chip)
            face.chips.emplace_back(part.designator, footprintOf(*part.package, part.rect));
    // `pinned` is filled from `chips` in the same order, so the lookup before each fan-out finds
    // an entry.
    for (const auto& [designator, footprint] : face.chips)
        face.pinned.push_back({designator, footprint.leads});
    if (side == Side::Under) {
        // The component side's through-hole parts, seen from behind.
        for (const Component component : measuredOn(Side::Component)) {
            // Only through-hole measured parts show on the underside. Their leads become both
            // joints and pinned parts. Their silkscreen outline covers the body and tab, grown by
            // 2 px. A non-empty tab also gets a nut drawn at its mirrored hole.
            const Footprint footprint = footprintOf(packageOf(component), boxArea(component));
            if (!footprint.throughHole())
                continue;
            PinnedPart seen{groupOf(component).designator, {}};
            for (const Lead& lead : footprint.leads)
                seen.leads.push_back(mirrored(lead));
            face.joints.insert(face.joints.end(), seen.leads.begin(), seen.leads.end());
            face.pinned.push_back(seen);
            face.outlines.push_back(mirrored(footprint.body.united(footprint.tab)).adjusted(-2, -2, 2, 2));
            if (!footprint.tab.isEmpty())
                face.nuts.push_back(mirrored(tabHole(footprint.tab)));
        }
        // Every component-side part is visited, even those without leads. A named part enters
        // `pinned` even with no leads, so a bus may name it. Electrolytics get a silkscreen ring;
        // other parts get an outline only when they have joints, so SMD parts and mounting holes
        // leave none.
        for (const FillerPart& part : tablesOf(Side::Component).parts) {
            PinnedPart seen{part.designator, {}};
            for (const Lead& lead : throughHoleLeads(part))
                seen.leads.push_back(mirrored(lead));
            face.joints.insert(face.joints.end(), seen.leads.begin(), seen.leads.end());
            if (!part.designator.empty())
                face.pinned.push_back(seen);
            if (part.kind == Filler::Electrolytic)
                face.rings.push_back(mirrored(part.rect).adjusted(-1.5, -1.5, 1.5, 1.5));
            else if (!seen.leads.empty())
                face.outlines.push_back(mirrored(part.rect).adjusted(-2, -2, 2, 2));
        }
    }
    for (const Bus& bus : tables.buses)
        addBus(face, bus);
    for (const auto& [designator, footprint] : face.chips) {
        const auto pinned =
            std::find_if(face.pinned.begin(), face.pinned.end(),
                         [&chip = designator](const PinnedPart& part) { return part.designator == chip; });
        // Chips with more than 14 leads fan out only their odd pins.
        addFanOut(face, pinned->leads, footprint.leads.size() > 14);
    }
    for (const TraceRun& run : tables.traces) {
        const std::vector<QPointF> points = pointsOf(run);
        face.traces.push_back({points, run.width});
        if (run.viaAtEnd)
            face.vias.push_back(points.back());
    }
    return face;
}

// The pictures are committed; a part drawn over a highlight box would show inside the window's red
// outline, so the tables must keep clear of the boxes.
void checkClearOfBoxes(const Face& face) {
    for (const Component component : measuredOn(face.side))
        for (const FillerPart& part : face.parts)
            if (part.rect.intersects(boxArea(component).adjusted(-4, -4, 4, 4)))
                throw std::logic_error("a part of the board overlaps the box of " +
                                       std::string(groupOf(component).designator));
}

// The plastic body, a socket inset 3 px, and a 3 × 3 px tin square at each pin's tip.
void drawHeader(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
    drawShadow(painter, r, 1, 1.5);
    QLinearGradient plastic(r.topLeft(), r.bottomLeft());
    plastic.setColorAt(0, headerTop);
    plastic.setColorAt(1, headerBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plastic);
    painter.drawRect(r);
    painter.setBrush(headerSocket);
    painter.drawRect(r.adjusted(3, 3, -3, -3));
    for (const Lead& pin : throughHoleLeads(part)) {
        painter.setBrush(tinBright.darker(110));
        painter.drawRect(QRectF(pin.tip.x() - 1.5, pin.tip.y() - 1.5, 3, 3));
    }
}

void drawJack(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
    drawShadow(painter, r, 2, 2);
    QLinearGradient plastic(r.topLeft(), r.bottomRight());
    plastic.setColorAt(0, jackLit);
    plastic.setColorAt(1, jackShadowed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plastic);
    painter.drawRoundedRect(r, 2, 2);
    // The barrel that the plug goes into, over the board's edge.
    const QRectF barrel(r.left() - 12, r.center().y() - 11, 16, 22);
    QLinearGradient round(barrel.topLeft(), barrel.bottomLeft());
    round.setColorAt(0, barrelTop);
    round.setColorAt(0.4, barrelShine);
    round.setColorAt(1, barrelBottom);
    painter.setBrush(round);
    painter.drawRect(barrel);
    painter.setBrush(barrelOpening);
    painter.drawEllipse(QRectF(barrel.left() - 2, barrel.center().y() - 6, 6, 12));
    painter.setPen(QPen(jackRidge, 1));
    painter.drawLine(QPointF(r.left() + 8, r.top() + 6), QPointF(r.right() - 6, r.top() + 6));
}

void drawCrystal(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
    // A corner radius of half the short side rounds the ends fully. The inner rim, inset 2 px,
    // uses a radius 2 px smaller so that it stays parallel.
    const double round = std::min(r.width(), r.height()) / 2;
    drawShadow(painter, r, round, 1.5);
    QLinearGradient can = part.vertical ? QLinearGradient(r.topLeft(), r.topRight())
                                        : QLinearGradient(r.topLeft(), r.bottomLeft());
    can.setColorAt(0, crystalEdge);
    can.setColorAt(0.35, crystalShine);
    can.setColorAt(1, crystalShadowed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(can);
    painter.drawRoundedRect(r, round, round);
    painter.setPen(QPen(crystalRim, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r.adjusted(2, 2, -2, -2), round - 2, round - 2);
}

void drawInductor(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
    drawShadow(painter, r, 3, 1.5);
    painter.setPen(Qt::NoPen);
    QLinearGradient ferrite(r.topLeft(), r.bottomRight());
    ferrite.setColorAt(0, inductorLit);
    ferrite.setColorAt(1, inductorShadowed);
    painter.setBrush(ferrite);
    painter.drawRoundedRect(r, 3, 3);
    // The shield's opening shows the copper winding.
    painter.setBrush(inductorWinding);
    // The winding is inset by 22% on each side and the core by 36%, leaving rings of 22% and 14%
    // of the body's size.
    painter.drawEllipse(
        r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22));
    painter.setBrush(inductorCore);
    painter.drawEllipse(
        r.adjusted(r.width() * 0.36, r.height() * 0.36, -r.width() * 0.36, -r.height() * 0.36));
}

void drawDiode(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
    // Two 3 px wide pads at the ends, 1.5 px shorter than the rect at top and bottom. The body,
    // inset 2.5 px, covers their inner 0.5 px.
    drawSmdPad(painter, QRectF(r.left(), r.top() + 1.5, 3, r.height() - 3));
    drawSmdPad(painter, QRectF(r.right() - 3, r.top() + 1.5, 3, r.height() - 3));
    const QRectF body = r.adjusted(2.5, 0, -2.5, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(epoxy);
    painter.drawRect(body);
    // The cathode band.
    painter.setBrush(diodeBand);
    painter.drawRect(QRectF(body.left() + 1.5, body.top(), 2, body.height()));
}

// A gold ring that fills the rect, with a drill hole inset 25% on each side, so half the ring's
// diameter.
void drawMountingHole(QPainter& painter, const QRectF& r) {
    drawGoldPad(painter, r.center(), r.width() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(drillHole);
    painter.drawEllipse(
        r.adjusted(r.width() * 0.25, r.height() * 0.25, -r.width() * 0.25, -r.height() * 0.25));
}

// Hexagon corners every 60 degrees, starting on the +x axis, at radius 5.5 px, so the flats lie at
// top and bottom. A 2.4 px screw head sits on top.
void drawNut(QPainter& painter, QPointF centre) {
    QPolygonF nut;
    for (int corner = 0; corner < 6; ++corner) {
        const double angle = std::numbers::pi / 3 * corner;
        nut << centre + QPointF(std::cos(angle), std::sin(angle)) * 5.5;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(nutMetal);
    painter.drawPolygon(nut);
    painter.setBrush(nutScrew);
    painter.drawEllipse(centre, 2.4, 2.4);
}

void drawFiller(QPainter& painter, const FillerPart& part, Side side) {
    const QRectF& r = part.rect;
    switch (part.kind) {
    case Filler::Resistor:
        drawChipPassive(painter, r, part.vertical, Passive::Resistor);
        break;
    case Filler::Capacitor:
        drawChipPassive(painter, r, part.vertical, Passive::Capacitor);
        break;
    case Filler::Ferrite:
        drawChipPassive(painter, r, part.vertical, Passive::Ferrite);
        break;
    case Filler::Electrolytic:
        drawElectrolytic(painter, r.center(), r.width() / 2, side);
        break;
    case Filler::Diode:
        drawDiode(painter, part);
        break;
    // Filler chips are drawn in boardView's final loop through face.chips, with the measured
    // parts.
    case Filler::Chip:
        break; // with the measured parts, from their footprints
    case Filler::Crystal:
        drawCrystal(painter, part);
        break;
    case Filler::Header:
        drawHeader(painter, part);
        break;
    case Filler::Jack:
        drawJack(painter, part);
        break;
    case Filler::Inductor:
        drawInductor(painter, part);
        break;
    case Filler::TestPoint:
        drawGoldPad(painter, r.center(), r.width() / 2);
        break;
    case Filler::MountingHole:
        drawMountingHole(painter, r);
        break;
    }
}

// Copper pours stop short of everything that is not theirs.
void drawClearances(QPainter& painter, const Face& face) {
    const QColor mask = paletteOf(face.side).mask;
    painter.save();
    for (const Trace& trace : face.traces) {
        painter.setPen(QPen(mask, trace.width + 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(trace.points.data(), static_cast<int>(trace.points.size()));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(mask);
    for (const FillerPart& part : face.parts)
        painter.drawRect(part.rect.adjusted(-2, -2, 2, 2));
    for (const auto& [designator, footprint] : face.chips)
        for (const Lead& lead : footprint.leads)
            painter.drawRect(lead.pad.adjusted(-2, -2, 2, 2));
    for (const Lead& joint : face.joints)
        painter.drawEllipse(joint.tip, 5.2, 5.2);
    painter.restore();
}

// A full layout of the opposite face. boardView uses only its vias.
Face otherFaceOf(Side side) {
    return layOut(side == Side::Component ? Side::Under : Side::Component);
}

} // namespace

// `scale` goes only to blankBoard, prepare and addMaskTexture; every table coordinate stays at 1x.
// Each QPainter ends with its block, so no painter is active on the image when addMaskTexture and
// removeProbeRed process it.
QImage boardView(Side side, int scale) {
    const Face face = layOut(side);
    checkClearOfBoxes(face);
    const FaceTables& tables = tablesOf(side);
    // Vias go through the board: each face shows the other's too.
    std::vector<QPointF> vias = face.vias;
    // The other face's vias are in its own coordinates, so they are mirrored into this face's
    // coordinates.
    for (const QPointF via : otherFaceOf(side).vias)
        vias.push_back(mirrored(via));

    QImage image = blankBoard(boardViewSize, scale, side);
    {
        QPainter painter(&image);
        prepare(painter, scale);
        for (const Pour& pour : tables.pours) {
            const std::vector<QPointF> points = pointsOf(pour);
            painter.setPen(Qt::NoPen);
            painter.setBrush(paletteOf(side).maskCopper.darker(106));
            painter.drawPolygon(points.data(), static_cast<int>(points.size()));
        }
        drawClearances(painter, face);
        // A mask-coloured disc of radius 4 px clears the pour around each via before the traces,
        // and then the vias, are drawn over it.
        for (const QPointF via : vias) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(paletteOf(side).mask);
            painter.drawEllipse(via, 4, 4);
        }
        for (const Trace& trace : face.traces)
            drawTrace(painter, trace.points, trace.width, side);
        for (const QPointF via : vias)
            drawVia(painter, via, 2.2, side);
    }
    addMaskTexture(image, side == Side::Component ? 1 : 2, scale);
    {
        QPainter painter(&image);
        prepare(painter, scale);
        // Mounting holes are never named in silkscreen. Row members have empty names here, so only
        // the row label from the loop below prints.
        for (const FillerPart& part : face.parts)
            if (!part.designator.empty() && part.kind != Filler::MountingHole)
                drawSilkText(painter, latin1(part.designator), part.label, 8, Qt::AlignCenter, side);
        for (const PassiveRow& row : tables.rows)
            if (!row.designator.empty())
                drawSilkText(painter, latin1(row.designator), row.label, 8, Qt::AlignCenter, side);
        for (const Caption& caption : tables.captions)
            drawSilkText(painter, latin1(caption.text), caption.centre, caption.pixelSize, Qt::AlignCenter,
                         side);
        for (const Designator& designator : designators)
            if (sideOf(designator.component) == side)
                drawSilkText(painter, latin1(groupOf(designator.component).designator), designator.centre, 9,
                             Qt::AlignCenter, side);
        for (const QRectF& outline : face.outlines)
            drawSilkOutline(painter, outline, 1, side);
        for (const QRectF& ring : face.rings)
            drawSilkCircle(painter, ring.center(), ring.width() / 2, 1, side);
        for (const Lead& joint : face.joints)
            drawSolderJoint(painter, joint.tip, std::max(3.2, joint.pad.width() / 2 + 0.4));
        for (const QPointF nut : face.nuts)
            drawNut(painter, nut);
        // The component side's mounting holes are drilled through, so the underside draws them at
        // their mirrored positions.
        if (side == Side::Under)
            for (const FillerPart& part : tablesOf(Side::Component).parts)
                if (part.kind == Filler::MountingHole)
                    drawMountingHole(painter, mirrored(part.rect));
        for (const FillerPart& part : face.parts)
            drawFiller(painter, part, side);
        // Pads and bodies are drawn from the footprints, which still hold every lead, including
        // those a bus took from `pinned`.
        for (const auto& [designator, footprint] : face.chips) {
            drawPads(painter, footprint);
            drawPart(painter, footprint, Detail::Board);
        }
    }
    removeProbeRed(image);
    return image;
}

} // namespace harnvik::pictures
