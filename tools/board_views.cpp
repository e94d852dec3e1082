#include "board_views.h"

#include "guide/measurement_table.h"
#include "packages.h"
#include "window/layout.h"

#include "window/latin1.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik::pictures {

namespace {

// The parts around the measured ones. The component side's through-hole parts show on the
// underside as solder joints, mirrored, and the vias of each face show on the other.
enum class Filler : std::uint8_t {
    Resistor,
    Capacitor,
    Ferrite,
    Electrolytic, // rect: the square around the can
    Diode,
    Chip, // of `package`
    Crystal,
    Header, // two rows of pins along its length
    Jack,   // headphone socket, its barrel out over the left edge of its rect
    Inductor,
    TestPoint,
    MountingHole,
};

struct FillerPart {
    Filler kind;
    QRectF rect;
    std::string_view designator; // empty: no room for a name on the board
    QPointF label;               // the centre of the name
    bool vertical;
    Package package;
};

// Rows of alike passives, as decoupling and bias networks stand on a real board.
struct PassiveRow {
    Filler kind;
    QRectF first;
    QPointF step;
    int count;
    bool vertical;
    std::string_view designator; // the name printed beside the row
    QPointF label;
};

// Traces drawn by hand; a via ends those that change layer.
struct TraceRun {
    double width;
    bool viaAtEnd;
    int count;
    std::array<QPointF, 6> points;
};

// Parallel traces leaving a row of pins: straight out, a 45-degree bend, then along `turn`, each
// ending on a via when it ends on the picture.
struct Bus {
    std::string_view designator;
    int firstPin, lastPin;
    double firstLength; // of the pin nearest the turn; the others go further so as not to cross
    QPointF turn;
    double secondLength;
    double width;
};

// Copper pours under the mask, as polygons with cut corners.
struct Pour {
    int count;
    std::array<QPointF, 8> points;
};

struct Caption {
    std::string_view text;
    QPointF centre;
    int pixelSize;
};

struct Designator {
    Component component;
    QPointF centre;
};

constexpr Package noPackage = Package::Soic8;

constexpr std::array<FillerPart, 40> componentSideParts{{
    // The regulators' smoothing capacitors, and the supply filter.
    {Filler::Electrolytic, {202, 112, 26, 26}, "C301", {215, 147}, false, noPackage},
    {Filler::Electrolytic, {88, 188, 24, 24}, "C302", {100, 220}, false, noPackage},
    {Filler::Electrolytic, {15, 76, 24, 24}, "C303", {27, 108}, false, noPackage},
    {Filler::Electrolytic, {232, 150, 20, 20}, "C304", {242, 178}, false, noPackage},
    {Filler::Diode, {185, 160, 17, 8}, "D301", {193, 176}, false, noPackage},
    {Filler::Inductor, {140, 178, 26, 26}, "L301", {153, 212}, false, noPackage},
    {Filler::Capacitor, {186, 100, 9, 5}, "", {}, false, noPackage},
    {Filler::Capacitor, {128, 117, 5, 9}, "", {}, true, noPackage},
    // Around the DIN decoder and the headphone amplifier.
    {Filler::Capacitor, {88, 74, 5, 9}, "C506", {84, 66}, true, noPackage},
    {Filler::Resistor, {138, 56, 10, 5}, "", {}, false, noPackage},
    {Filler::Capacitor, {26, 138, 5, 9}, "C507", {22, 130}, true, noPackage},
    {Filler::Resistor, {26, 152, 5, 10}, "", {}, true, noPackage},
    {Filler::Resistor, {48, 178, 10, 5}, "R509", {53, 189}, false, noPackage},
    // Around the ADPCM generator.
    {Filler::Capacitor, {361, 84, 5, 9}, "C505", {374, 78}, true, noPackage},
    {Filler::TestPoint, {262, 112, 7, 7}, "TP5", {266, 124}, false, noPackage},
    // The sound processor and its clock.
    {Filler::Chip, {428, 36, 100, 100}, "IC501", {478, 27}, false, Package::Qfp64},
    {Filler::Crystal, {546, 46, 16, 40}, "X501", {554, 96}, true, noPackage},
    {Filler::Capacitor, {440, 150, 9, 5}, "", {}, false, noPackage},
    // The mixer's operational amplifiers.
    {Filler::Chip, {288, 168, 42, 50}, "IC508", {309, 228}, false, Package::Soic14},
    {Filler::Chip, {370, 196, 30, 32}, "IC509", {385, 238}, false, Package::Soic8},
    {Filler::Capacitor, {272, 176, 5, 9}, "", {}, true, noPackage},
    {Filler::Chip, {226, 292, 42, 50}, "IC511", {247, 352}, false, Package::Soic14},
    {Filler::Chip, {440, 330, 30, 32}, "IC512", {455, 372}, false, Package::Soic8},
    {Filler::Chip, {520, 180, 30, 32}, "IC513", {535, 222}, false, Package::Soic8},
    {Filler::Chip, {476, 190, 17, 17}, "Q501", {484, 216}, false, Package::Sot23},
    {Filler::Chip, {320, 262, 17, 17}, "Q502", {328, 288}, false, Package::Sot23},
    // The outputs: coupling capacitors, the headphone socket, the A/V connector.
    {Filler::Electrolytic, {104, 262, 26, 26}, "C520", {117, 297}, false, noPackage},
    {Filler::Electrolytic, {146, 262, 26, 26}, "C521", {159, 297}, false, noPackage},
    {Filler::Electrolytic, {160, 316, 22, 22}, "C522", {171, 346}, false, noPackage},
    {Filler::Jack, {10, 300, 62, 52}, "J501", {41, 362}, false, noPackage},
    {Filler::Header, {180, 378, 240, 26}, "CN501", {300, 416}, false, noPackage},
    {Filler::Electrolytic, {478, 276, 40, 40}, "C530", {498, 328}, false, noPackage},
    {Filler::Inductor, {420, 250, 30, 30}, "L501", {435, 288}, false, noPackage},
    {Filler::Ferrite, {86, 330, 10, 5}, "FB501", {92, 322}, false, noPackage},
    {Filler::Ferrite, {86, 342, 10, 5}, "", {}, false, noPackage},
    {Filler::Ferrite, {86, 354, 10, 5}, "", {}, false, noPackage},
    {Filler::TestPoint, {140, 236, 7, 7}, "TP6", {144, 248}, false, noPackage},
    {Filler::TestPoint, {560, 300, 7, 7}, "TP7", {564, 312}, false, noPackage},
    {Filler::MountingHole, {544, 378, 30, 30}, "", {}, false, noPackage},
    {Filler::Capacitor, {356, 300, 9, 5}, "", {}, false, noPackage},
}};

constexpr std::array<PassiveRow, 12> componentSideRows{{
    {Filler::Resistor, {56, 60, 10, 5}, {0, 10}, 3, false, "R507", {61, 52}},
    {Filler::Capacitor, {408, 58, 5, 9}, {0, 16}, 4, true, "C512", {396, 128}},
    {Filler::Resistor, {544, 108, 10, 5}, {0, 10}, 3, false, "R530", {570, 124}},
    {Filler::Resistor, {340, 172, 5, 10}, {10, 0}, 2, true, "", {}},
    {Filler::Resistor, {200, 232, 5, 10}, {10, 0}, 4, true, "R520", {215, 250}},
    {Filler::Resistor, {280, 300, 5, 10}, {10, 0}, 3, true, "R550", {290, 318}},
    {Filler::Capacitor, {280, 326, 5, 9}, {10, 0}, 3, true, "", {}},
    {Filler::Resistor, {118, 330, 10, 5}, {0, 12}, 3, false, "R560", {134, 372}},
    {Filler::Resistor, {500, 186, 5, 10}, {8, 0}, 2, true, "", {}},
    {Filler::Capacitor, {482, 340, 5, 9}, {10, 0}, 3, true, "C531", {492, 358}},
    {Filler::Resistor, {360, 340, 10, 5}, {0, 10}, 3, false, "R570", {396, 350}},
    {Filler::Capacitor, {560, 160, 5, 9}, {10, 0}, 3, true, "", {}},
}};

constexpr std::array<Designator, componentCount> designators{{
    {Component::IC506, {116, 60}},
    {Component::Q304, {193, 85}},
    {Component::IC302, {160, 153}},
    {Component::IC303, {100, 168}},
    {Component::IC507, {58, 129}},
    {Component::IC502, {257, 84}},
    {Component::IC503, {345, 81}},
    {Component::IC521, {399, 81}},
}};

constexpr std::array<Bus, 6> componentSideBuses{{
    {"IC502", 10, 18, 6, {1, 0}, 60, 1.6},
    {"IC501", 17, 24, 5, {-1, 0}, 40, 1.6},
    {"IC501", 49, 56, 5, {1, 0}, 20, 1.6},
    {"IC508", 1, 7, 4, {0, 1}, 50, 1.6},
    {"IC511", 8, 14, 4, {0, 1}, 40, 1.6},
    {"IC513", 5, 8, 4, {0, -1}, 20, 1.6},
}};

constexpr std::array<TraceRun, 20> componentSideTraces{{
    {3.0, false, 3, {{{39, 88}, {50, 88}, {56, 82.5}}}},
    {3.0, false, 4, {{{166, 191}, {178, 191}, {186, 183}, {186, 168}}}},
    {2.5, false, 2, {{{202, 164}, {232, 164}}}},
    {3.0, false, 4, {{{8, 104}, {8, 192}, {22, 206}, {89, 206}}}},
    {3.0, false, 4, {{{0, 30}, {160, 30}, {176, 46}, {176, 58}}}},
    {2.0, true, 3, {{{300, 222}, {300, 250}, {312, 262}}}},
    {4.0, false, 4, {{{228, 125}, {250, 125}, {262, 137}, {262, 150}}}},
    {4.0, false, 3, {{{112, 200}, {150, 200}, {150, 206}}}},
    {2.0, false, 5, {{{202, 242}, {202, 256}, {190, 268}, {190, 360}, {196, 378}}}},
    {2.0, false, 4, {{{232, 242}, {232, 270}, {236, 274}, {236, 292}}}},
    {2.0, false, 4, {{{117, 288}, {117, 306}, {140, 329}, {160, 329}}}},
    {2.0, false, 3, {{{72, 318}, {100, 318}, {104, 275}}}},
    {2.0, false, 4, {{{96, 332}, {110, 332}, {116, 338}, {118, 338}}}},
    {2.0, false, 4, {{{385, 228}, {385, 246}, {400, 261}, {400, 378}}}},
    {6.0, false, 4, {{{598, 260}, {540, 260}, {520, 280}, {520, 296}}}},
    {3.0, false, 3, {{{478, 136}, {478, 232}, {450, 260}}}},
    {2.0, false, 3, {{{528, 70}, {546, 70}, {554, 62}}}},
    {2.0, false, 3, {{{528, 80}, {546, 80}, {554, 86}}}},
    {5.0, false, 4, {{{0, 250}, {60, 250}, {80, 270}, {104, 270}}}},
    {2.0, true, 4, {{{260, 342}, {260, 360}, {268, 368}, {268, 380}}}},
}};

constexpr std::array<Pour, 2> componentSidePours{{
    {6, {{{0, 412}, {170, 412}, {176, 406}, {424, 406}, {430, 412}, {598, 412}}}},
    {6, {{{410, 160}, {598, 160}, {598, 250}, {540, 250}, {520, 230}, {410, 230}}}},
}};

constexpr std::array<Caption, 2> componentSideCaptions{{
    {"AUDIO", {520, 404}, 14},
    {"+5V", {120, 232}, 8},
}};

constexpr std::array<FillerPart, 25> undersideParts{{
    {Filler::Chip, {120, 60, 30, 32}, "IC510", {135, 100}, false, Package::Soic8},
    {Filler::Chip, {160, 120, 17, 17}, "Q510", {168, 146}, false, Package::Sot23},
    {Filler::Chip, {230, 300, 42, 50}, "IC514", {251, 358}, false, Package::Soic14},
    {Filler::Ferrite, {240, 200, 10, 5}, "FB510", {245, 192}, false, noPackage},
    {Filler::Ferrite, {240, 212, 10, 5}, "", {}, false, noPackage},
    {Filler::TestPoint, {334, 110, 8, 8}, "TP1", {338, 124}, false, noPackage},
    {Filler::TestPoint, {404, 94, 8, 8}, "TP2", {424, 98}, false, noPackage},
    {Filler::TestPoint, {150, 200, 8, 8}, "TP3", {154, 214}, false, noPackage},
    {Filler::TestPoint, {60, 150, 8, 8}, "TP4", {64, 164}, false, noPackage},
    {Filler::TestPoint, {290, 180, 8, 8}, "TP8", {294, 194}, false, noPackage},
    {Filler::TestPoint, {330, 220, 8, 8}, "TP9", {334, 234}, false, noPackage},
    {Filler::TestPoint, {540, 240, 8, 8}, "TP10", {544, 254}, false, noPackage},
    {Filler::TestPoint, {470, 60, 8, 8}, "TP11", {474, 74}, false, noPackage},
    {Filler::TestPoint, {120, 250, 8, 8}, "TP12", {124, 264}, false, noPackage},
    {Filler::TestPoint, {380, 300, 8, 8}, "TP13", {384, 314}, false, noPackage},
    {Filler::TestPoint, {60, 350, 8, 8}, "TP14", {64, 364}, false, noPackage},
    {Filler::Capacitor, {336, 90, 9, 5}, "", {}, false, noPackage},
    {Filler::Capacitor, {390, 90, 9, 5}, "", {}, false, noPackage},
    {Filler::Capacitor, {104, 64, 5, 9}, "", {}, true, noPackage},
    {Filler::Resistor, {104, 78, 5, 10}, "", {}, true, noPackage},
    {Filler::Capacitor, {20, 200, 9, 5}, "", {}, false, noPackage},
    {Filler::Diode, {540, 100, 17, 8}, "D510", {548, 116}, false, noPackage},
    {Filler::Capacitor, {150, 130, 9, 5}, "", {}, false, noPackage},
    {Filler::Resistor, {440, 220, 10, 5}, "R580", {445, 212}, false, noPackage},
    {Filler::Resistor, {440, 230, 10, 5}, "", {}, false, noPackage},
}};

constexpr std::array<PassiveRow, 8> undersideRows{{
    {Filler::Resistor, {318, 40, 5, 10}, {0, 14}, 2, true, "R540", {320, 31}},
    {Filler::Resistor, {372, 40, 5, 10}, {0, 14}, 2, true, "", {}},
    {Filler::Resistor, {424, 40, 5, 10}, {0, 14}, 2, true, "R541", {438, 36}},
    {Filler::Resistor, {330, 250, 10, 5}, {0, 10}, 3, false, "C550", {352, 248}},
    {Filler::Capacitor, {180, 100, 5, 9}, {10, 0}, 4, true, "C560", {197, 92}},
    {Filler::Resistor, {160, 280, 5, 10}, {10, 0}, 4, true, "R590", {175, 298}},
    {Filler::Capacitor, {300, 330, 10, 5}, {0, 10}, 3, false, "", {}},
    {Filler::Resistor, {540, 130, 10, 5}, {0, 10}, 3, false, "", {}},
}};

constexpr std::array<Bus, 6> undersideBuses{{
    {"IC502", 1, 9, 5, {-1, 0}, 30, 1.6},
    {"IC514", 1, 7, 4, {0, -1}, 30, 1.6},
    {"IC514", 8, 14, 4, {0, 1}, 20, 1.6},
    {"CN501", 1, 20, 6, {0, 1}, 0, 1.6},
    {"CN501", 35, 40, 6, {1, 0}, 110, 1.6},
    {"CN501", 21, 26, 6, {-1, 0}, 60, 1.6},
}};

constexpr std::array<TraceRun, 14> undersideTraces{{
    {3.0, false, 4, {{{0, 20}, {300, 20}, {320, 40}, {320, 42}}}},
    {2.0, false, 2, {{{338, 95}, {338, 110}}}},
    {2.0, false, 3, {{{399, 92}, {404, 92}, {408, 96}}}},
    {2.0, true, 3, {{{426, 54}, {460, 54}, {474, 64}}}},
    {2.0, false, 4, {{{598, 34}, {470, 34}, {440, 64}, {429, 64}}}},
    {2.0, false, 3, {{{107, 70}, {90, 70}, {60, 40}}}},
    {2.0, false, 3, {{{154, 204}, {236, 204}, {240, 202}}}},
    {6.0, false, 4, {{{0, 230}, {120, 230}, {150, 260}, {320, 260}}}},
    {2.0, false, 3, {{{340, 275}, {380, 275}, {384, 300}}}},
    {6.0, false, 5, {{{437, 141}, {437, 170}, {480, 213}, {493, 213}, {493, 200}}}},
    {6.0, false, 4, {{{497, 156}, {497, 176}, {520, 199}, {598, 199}}}},
    {2.0, false, 4, {{{64, 154}, {64, 180}, {92, 208}, {92, 296}}}},
    {3.0, false, 4, {{{294, 184}, {294, 200}, {318, 224}, {330, 224}}}},
    {2.0, false, 3, {{{544, 244}, {544, 280}, {556, 292}}}},
}};

constexpr std::array<Pour, 2> undersidePours{{
    {8, {{{0, 300}, {150, 300}, {170, 320}, {598, 320}, {598, 429}, {0, 429}, {0, 429}, {0, 300}}}},
    {6, {{{470, 0}, {598, 0}, {598, 90}, {520, 90}, {500, 70}, {470, 70}}}},
}};

constexpr std::array<Caption, 1> undersideCaptions{{
    {"SOLDER SIDE", {520, 410}, 10},
}};

struct FaceTables {
    Side side;
    std::span<const FillerPart> parts;
    std::span<const PassiveRow> rows;
    std::span<const Bus> buses;
    std::span<const TraceRun> traces;
    std::span<const Pour> pours;
    std::span<const Caption> captions;
};

const FaceTables& tablesOf(Side side) {
    static const std::array<FaceTables, 2> faces{{
        {Side::Component, componentSideParts, componentSideRows, componentSideBuses, componentSideTraces,
         componentSidePours, componentSideCaptions},
        {Side::Under, undersideParts, undersideRows, undersideBuses, undersideTraces, undersidePours,
         undersideCaptions},
    }};
    return faces[static_cast<std::size_t>(side)];
}

QPointF mirrored(QPointF point) {
    return {boardViewSize.width - point.x(), point.y()};
}
QRectF mirrored(const QRectF& rect) {
    return {mirrored(rect.topRight()), rect.size()};
}

QRectF boxArea(Component component) {
    const layout::PixelRect box = layout::toPixels(layout::boxOf(component).rect);
    // Inside the box, clear of the window's outline drawn over its edge.
    constexpr double margin = 3;
    return {box.left + margin, box.top + margin, box.width - 2 * margin, box.height - 2 * margin};
}

std::vector<Component> measuredOn(Side side) {
    std::vector<Component> components;
    for (const PointGroup& group : pointGroups)
        if (sideOf(group.component) == side)
            components.push_back(group.component);
    return components;
}

std::vector<FillerPart> partsOf(const FaceTables& tables) {
    std::vector<FillerPart> parts(tables.parts.begin(), tables.parts.end());
    for (const PassiveRow& row : tables.rows)
        for (int index = 0; index < row.count; ++index)
            parts.push_back(
                {row.kind, row.first.translated(row.step * index), "", {}, row.vertical, noPackage});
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
        spots = {c - QPointF(r.width() * 0.2, 0), c + QPointF(r.width() * 0.2, 0)};
        break;
    case Filler::Crystal:
        spots =
            part.vertical
                ? std::vector<QPointF>{c - QPointF(0, r.height() * 0.24), c + QPointF(0, r.height() * 0.24)}
                : std::vector<QPointF>{c - QPointF(r.width() * 0.24, 0), c + QPointF(r.width() * 0.24, 0)};
        break;
    case Filler::Header: {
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
        const double radius = part.kind == Filler::Electrolytic || part.kind == Filler::Jack ? 4.2 : 3.2;
        lead.pad = QRectF(spots[i] - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        lead.padShape = PadShape::Round;
        leads.push_back(lead);
    }
    return leads;
}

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

bool onPicture(QPointF point) {
    return point.x() > 3 && point.y() > 3 && point.x() < boardViewSize.width - 3 &&
           point.y() < boardViewSize.height - 3;
}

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
        const double reach = 4 + (lead.pin * 5 % 3) * 2;
        const QPointF start = lead.pad.center();
        const QPointF end = start + lead.outward * (padReach + reach);
        face.traces.push_back({{start, end}, 1.6});
        face.vias.push_back(end);
    }
}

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
            face.chips.emplace_back(part.designator, footprintOf(part.package, part.rect));
    for (const auto& [designator, footprint] : face.chips)
        face.pinned.push_back({designator, footprint.leads});
    if (side == Side::Under) {
        // The component side's through-hole parts, seen from behind.
        for (const Component component : measuredOn(Side::Component)) {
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
        addFanOut(face, pinned->leads, footprint.leads.size() > 14);
    }
    for (const TraceRun& run : tables.traces) {
        const auto points = std::span(run.points).first(static_cast<std::size_t>(run.count));
        face.traces.push_back({{points.begin(), points.end()}, run.width});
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
    painter.drawEllipse(
        r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22));
    painter.setBrush(inductorCore);
    painter.drawEllipse(
        r.adjusted(r.width() * 0.36, r.height() * 0.36, -r.width() * 0.36, -r.height() * 0.36));
}

void drawDiode(QPainter& painter, const FillerPart& part) {
    const QRectF& r = part.rect;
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

void drawMountingHole(QPainter& painter, const QRectF& r) {
    drawGoldPad(painter, r.center(), r.width() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(drillHole);
    painter.drawEllipse(
        r.adjusted(r.width() * 0.25, r.height() * 0.25, -r.width() * 0.25, -r.height() * 0.25));
}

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

Face otherFaceOf(Side side) {
    return layOut(side == Side::Component ? Side::Under : Side::Component);
}

} // namespace

QImage boardView(Side side, int scale) {
    const Face face = layOut(side);
    checkClearOfBoxes(face);
    const FaceTables& tables = tablesOf(side);
    // Vias go through the board: each face shows the other's too.
    std::vector<QPointF> vias = face.vias;
    for (const QPointF via : otherFaceOf(side).vias)
        vias.push_back(mirrored(via));

    QImage image = blankBoard(boardViewSize, scale, side);
    {
        QPainter painter(&image);
        prepare(painter, scale);
        for (const Pour& pour : tables.pours) {
            const auto points = std::span(pour.points).first(static_cast<std::size_t>(pour.count));
            painter.setPen(Qt::NoPen);
            painter.setBrush(paletteOf(side).maskCopper.darker(106));
            painter.drawPolygon(points.data(), static_cast<int>(points.size()));
        }
        drawClearances(painter, face);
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
        if (side == Side::Under)
            for (const FillerPart& part : tablesOf(Side::Component).parts)
                if (part.kind == Filler::MountingHole)
                    drawMountingHole(painter, mirrored(part.rect));
        for (const FillerPart& part : face.parts)
            drawFiller(painter, part, side);
        for (const auto& [designator, footprint] : face.chips) {
            drawPads(painter, footprint);
            drawPart(painter, footprint, Detail::Board);
        }
    }
    removeProbeRed(image);
    return image;
}

} // namespace harnvik::pictures
