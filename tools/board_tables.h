/*
 * Holds constexpr tables of everything drawn on the two faces of the board view: the parts, the
 * rows of passives, buses, traces, pours, captions, and where each measured component's name sits.
 * Rows, buses, traces and pours are compact descriptions that board_views.cpp expands into parts
 * and polylines. The checks namespace holds constexpr predicates, and the static_asserts at the
 * end run them, so a table that breaks a rule stops the build. A row left out of a std::array is
 * value-initialized to zeros, and its empty rect then fails onBoard.
 */
#pragma once

// The board views as data: where each part, row of passives, trace, bus, copper pour and caption
// stands on each face, in 1x pixels of the board view (598 x 429, the window's box positions in
// window/layout.h placing the measured parts). One row per thing drawn; the checks at the end catch
// a row left out or half filled in.

#include "packages.h"

#include "guide/measurement_table.h"
#include "window/picture_sizes.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace harnvik::pictures {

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

// One part placed by hand in one face's own coordinates. A label at the origin means the part is
// unnamed, so an empty designator must come with a zero label, and a named part must have a
// non-zero one.
struct FillerPart {
    Filler kind;
    QRectF rect;
    std::string_view designator; // empty: no room for a name on the board
    QPointF label;               // the centre of the name
    // Turns a chip passive or a crystal on end; drawChipPassive and the crystal's lead spots read
    // it.
    bool vertical;
    // partsFilledIn requires a package exactly when the kind is Chip, so a chip without one, or a
    // passive with one, fails the build.
    std::optional<Package> package; // of a chip, and of nothing else
};

// Rows of alike passives, as decoupling and bias networks stand on a real board.
struct PassiveRow {
    Filler kind;
    QRectF first;
    QPointF step;
    // rowsFilledIn rejects fewer than two.
    int count;
    bool vertical;
    std::string_view designator; // the name printed beside the row
    QPointF label;
};

// A corner of a trace or a pour, as plain numbers: the corners after a run's count are zero.
struct Vertex {
    double x, y;
};

// Traces drawn by hand; a via ends those that change layer.
struct TraceRun {
    // The pen width in 1x pixels.
    double width;
    // When set, layOut puts a via on the last point.
    bool viaAtEnd;
    // The number of leading entries of `points` in use, from two up to the six slots.
    int count;
    std::array<Vertex, 6> points;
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
    // Between three and eight corners, checked by countsMatch.
    int count;
    std::array<Vertex, 8> points;
};

// `pixelSize` is the silkscreen text height passed to drawSilkText. Item labels use 8 and measured
// names use 9.
struct Caption {
    std::string_view text;
    QPointF centre;
    int pixelSize;
};

// The centre of a measured component's name. boardView prints it only on the face that sideOf
// gives for the component.
struct Designator {
    Component component;
    QPointF centre;
};

// The component side, in its own coordinates. Besides the static checks, checkClearOfBoxes throws
// at run time if any of these or any row member comes within 4 pixels of a measured component's
// box. The through-hole kinds here also reappear on the underside as mirrored joints.
inline constexpr std::array<FillerPart, 40> componentSideParts{{
    // The regulators' smoothing capacitors, and the supply filter.
    {Filler::Electrolytic, {202, 112, 26, 26}, "C301", {215, 147}, false, std::nullopt},
    {Filler::Electrolytic, {88, 188, 24, 24}, "C302", {100, 220}, false, std::nullopt},
    {Filler::Electrolytic, {15, 76, 24, 24}, "C303", {27, 108}, false, std::nullopt},
    {Filler::Electrolytic, {232, 150, 20, 20}, "C304", {242, 178}, false, std::nullopt},
    {Filler::Diode, {185, 160, 17, 8}, "D301", {193, 176}, false, std::nullopt},
    {Filler::Inductor, {140, 178, 26, 26}, "L301", {153, 212}, false, std::nullopt},
    {Filler::Capacitor, {186, 100, 9, 5}, "", {}, false, std::nullopt},
    {Filler::Capacitor, {128, 117, 5, 9}, "", {}, true, std::nullopt},
    // Around the DIN decoder and the headphone amplifier.
    {Filler::Capacitor, {88, 74, 5, 9}, "C506", {84, 66}, true, std::nullopt},
    {Filler::Resistor, {138, 56, 10, 5}, "", {}, false, std::nullopt},
    {Filler::Capacitor, {26, 138, 5, 9}, "C507", {22, 130}, true, std::nullopt},
    {Filler::Resistor, {26, 152, 5, 10}, "", {}, true, std::nullopt},
    {Filler::Resistor, {48, 178, 10, 5}, "R509", {53, 189}, false, std::nullopt},
    // Around the ADPCM generator.
    {Filler::Capacitor, {361, 84, 5, 9}, "C505", {374, 78}, true, std::nullopt},
    {Filler::TestPoint, {262, 112, 7, 7}, "TP5", {266, 124}, false, std::nullopt},
    // The sound processor and its clock.
    {Filler::Chip, {428, 36, 100, 100}, "IC501", {478, 27}, false, Package::Qfp64},
    {Filler::Crystal, {546, 46, 16, 40}, "X501", {554, 96}, true, std::nullopt},
    {Filler::Capacitor, {440, 150, 9, 5}, "", {}, false, std::nullopt},
    // The mixer's operational amplifiers.
    {Filler::Chip, {288, 168, 42, 50}, "IC508", {309, 228}, false, Package::Soic14},
    {Filler::Chip, {370, 196, 30, 32}, "IC509", {385, 238}, false, Package::Soic8},
    {Filler::Capacitor, {272, 176, 5, 9}, "", {}, true, std::nullopt},
    {Filler::Chip, {226, 292, 42, 50}, "IC511", {247, 352}, false, Package::Soic14},
    {Filler::Chip, {440, 330, 30, 32}, "IC512", {455, 372}, false, Package::Soic8},
    {Filler::Chip, {520, 180, 30, 32}, "IC513", {535, 222}, false, Package::Soic8},
    {Filler::Chip, {476, 190, 17, 17}, "Q501", {484, 216}, false, Package::Sot23},
    {Filler::Chip, {320, 262, 17, 17}, "Q502", {328, 288}, false, Package::Sot23},
    // The outputs: coupling capacitors, the headphone socket, the A/V connector.
    {Filler::Electrolytic, {104, 262, 26, 26}, "C520", {117, 297}, false, std::nullopt},
    {Filler::Electrolytic, {146, 262, 26, 26}, "C521", {159, 297}, false, std::nullopt},
    {Filler::Electrolytic, {160, 316, 22, 22}, "C522", {171, 346}, false, std::nullopt},
    {Filler::Jack, {10, 300, 62, 52}, "J501", {41, 362}, false, std::nullopt},
    {Filler::Header, {180, 378, 240, 26}, "CN501", {300, 416}, false, std::nullopt},
    {Filler::Electrolytic, {478, 276, 40, 40}, "C530", {498, 328}, false, std::nullopt},
    {Filler::Inductor, {420, 250, 30, 30}, "L501", {435, 288}, false, std::nullopt},
    {Filler::Ferrite, {86, 330, 10, 5}, "FB501", {92, 322}, false, std::nullopt},
    {Filler::Ferrite, {86, 342, 10, 5}, "", {}, false, std::nullopt},
    {Filler::Ferrite, {86, 354, 10, 5}, "", {}, false, std::nullopt},
    {Filler::TestPoint, {140, 236, 7, 7}, "TP6", {144, 248}, false, std::nullopt},
    {Filler::TestPoint, {560, 300, 7, 7}, "TP7", {564, 312}, false, std::nullopt},
    {Filler::MountingHole, {544, 378, 30, 30}, "", {}, false, std::nullopt},
    {Filler::Capacitor, {356, 300, 9, 5}, "", {}, false, std::nullopt},
}};

// Each row's members are checked by rowsFilledIn only through `first`. A later member moved by
// `step` can still overlap a box; the run-time box check catches that.
inline constexpr std::array<PassiveRow, 12> componentSideRows{{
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

// Sized componentCount, and eachComponentNamedOnce requires every Component value to appear
// exactly once with a non-zero centre.
inline constexpr std::array<Designator, componentCount> designators{{
    {Component::IC506, {116, 60}},
    {Component::Q304, {193, 85}},
    {Component::IC302, {160, 153}},
    {Component::IC303, {100, 168}},
    {Component::IC507, {58, 129}},
    {Component::IC502, {257, 84}},
    {Component::IC503, {345, 81}},
    {Component::IC521, {399, 81}},
}};

// Every bus needs its designator among the component side's pinned parts: a measured part or a
// filler chip. IC501, IC508, IC511 and IC513 are filler chips above.
inline constexpr std::array<Bus, 6> componentSideBuses{{
    {"IC502", 10, 18, 6, {1, 0}, 60, 1.6},
    {"IC501", 17, 24, 5, {-1, 0}, 40, 1.6},
    {"IC501", 49, 56, 5, {1, 0}, 20, 1.6},
    {"IC508", 1, 7, 4, {0, 1}, 50, 1.6},
    {"IC511", 8, 14, 4, {0, 1}, 40, 1.6},
    {"IC513", 5, 8, 4, {0, -1}, 20, 1.6},
}};

// Points at x 0 or 598 start at the board's edge. Only the two runs with viaAtEnd set add a via.
inline constexpr std::array<TraceRun, 20> componentSideTraces{{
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

// Drawn as filled polygons before anything else. drawClearances then cuts them back around traces,
// parts, pads and joints.
inline constexpr std::array<Pour, 2> componentSidePours{{
    {6, {{{0, 412}, {170, 412}, {176, 406}, {424, 406}, {430, 412}, {598, 412}}}},
    {6, {{{410, 160}, {598, 160}, {598, 250}, {540, 250}, {520, 230}, {410, 230}}}},
}};

inline constexpr std::array<Caption, 2> componentSideCaptions{{
    {"AUDIO", {520, 404}, 14},
    {"+5V", {120, 232}, 8},
}};

// Only the parts placed on the underside. The component side's through-hole parts and mounting
// holes are added at run time, mirrored, so they are not listed here.
inline constexpr std::array<FillerPart, 25> undersideParts{{
    {Filler::Chip, {120, 60, 30, 32}, "IC510", {135, 100}, false, Package::Soic8},
    {Filler::Chip, {160, 120, 17, 17}, "Q510", {168, 146}, false, Package::Sot23},
    {Filler::Chip, {230, 300, 42, 50}, "IC514", {251, 358}, false, Package::Soic14},
    {Filler::Ferrite, {240, 200, 10, 5}, "FB510", {245, 192}, false, std::nullopt},
    {Filler::Ferrite, {240, 212, 10, 5}, "", {}, false, std::nullopt},
    {Filler::TestPoint, {334, 110, 8, 8}, "TP1", {338, 124}, false, std::nullopt},
    {Filler::TestPoint, {404, 94, 8, 8}, "TP2", {424, 98}, false, std::nullopt},
    {Filler::TestPoint, {150, 200, 8, 8}, "TP3", {154, 214}, false, std::nullopt},
    {Filler::TestPoint, {60, 150, 8, 8}, "TP4", {64, 164}, false, std::nullopt},
    {Filler::TestPoint, {290, 180, 8, 8}, "TP8", {294, 194}, false, std::nullopt},
    {Filler::TestPoint, {330, 220, 8, 8}, "TP9", {334, 234}, false, std::nullopt},
    {Filler::TestPoint, {540, 240, 8, 8}, "TP10", {544, 254}, false, std::nullopt},
    {Filler::TestPoint, {470, 60, 8, 8}, "TP11", {474, 74}, false, std::nullopt},
    {Filler::TestPoint, {120, 250, 8, 8}, "TP12", {124, 264}, false, std::nullopt},
    {Filler::TestPoint, {380, 300, 8, 8}, "TP13", {384, 314}, false, std::nullopt},
    {Filler::TestPoint, {60, 350, 8, 8}, "TP14", {64, 364}, false, std::nullopt},
    {Filler::Capacitor, {336, 90, 9, 5}, "", {}, false, std::nullopt},
    {Filler::Capacitor, {390, 90, 9, 5}, "", {}, false, std::nullopt},
    {Filler::Capacitor, {104, 64, 5, 9}, "", {}, true, std::nullopt},
    {Filler::Resistor, {104, 78, 5, 10}, "", {}, true, std::nullopt},
    {Filler::Capacitor, {20, 200, 9, 5}, "", {}, false, std::nullopt},
    {Filler::Diode, {540, 100, 17, 8}, "D510", {548, 116}, false, std::nullopt},
    {Filler::Capacitor, {150, 130, 9, 5}, "", {}, false, std::nullopt},
    {Filler::Resistor, {440, 220, 10, 5}, "R580", {445, 212}, false, std::nullopt},
    {Filler::Resistor, {440, 230, 10, 5}, "", {}, false, std::nullopt},
}};

// Expanded and named the same way as the component side's rows.
inline constexpr std::array<PassiveRow, 8> undersideRows{{
    {Filler::Resistor, {318, 40, 5, 10}, {0, 14}, 2, true, "R540", {320, 31}},
    {Filler::Resistor, {372, 40, 5, 10}, {0, 14}, 2, true, "", {}},
    {Filler::Resistor, {424, 40, 5, 10}, {0, 14}, 2, true, "R541", {438, 36}},
    {Filler::Resistor, {330, 250, 10, 5}, {0, 10}, 3, false, "C550", {352, 248}},
    {Filler::Capacitor, {180, 100, 5, 9}, {10, 0}, 4, true, "C560", {197, 92}},
    {Filler::Resistor, {160, 280, 5, 10}, {10, 0}, 4, true, "R590", {175, 298}},
    {Filler::Capacitor, {300, 330, 10, 5}, {0, 10}, 3, false, "", {}},
    {Filler::Resistor, {540, 130, 10, 5}, {0, 10}, 3, false, "", {}},
}};

// CN501 is a component-side header. It is pinned here only through its mirrored through-hole
// leads: 240 px wide, it has 240 / 12 = 20 pins per row, so pins 1 to 20 form the front row and 21
// to 40 the rear. The ranges must not overlap, because addBus removes the pins it takes and a
// second bus over them would find none and throw. The IC502 bus likewise needs IC502 among the
// underside's pinned parts.
inline constexpr std::array<Bus, 6> undersideBuses{{
    {"IC502", 1, 9, 5, {-1, 0}, 30, 1.6},
    {"IC514", 1, 7, 4, {0, -1}, 30, 1.6},
    {"IC514", 8, 14, 4, {0, 1}, 20, 1.6},
    {"CN501", 1, 20, 6, {0, 1}, 0, 1.6},
    {"CN501", 35, 40, 6, {1, 0}, 110, 1.6},
    {"CN501", 21, 26, 6, {-1, 0}, 60, 1.6},
}};

// In underside coordinates. Points at x 0 or 598 start at the board's edge.
inline constexpr std::array<TraceRun, 14> undersideTraces{{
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

// The first pour fills all eight slots, and its corners run round the lower part of the board.
inline constexpr std::array<Pour, 2> undersidePours{{
    {8, {{{0, 300}, {150, 300}, {170, 320}, {598, 320}, {598, 429}, {0, 429}, {0, 429}, {0, 300}}}},
    {6, {{{470, 0}, {598, 0}, {598, 90}, {520, 90}, {500, 70}, {470, 70}}}},
}};

// Printed centred, size 10, with the silkscreen of the underside.
inline constexpr std::array<Caption, 1> undersideCaptions{{
    {"SOLDER SIDE", {520, 410}, 10},
}};

namespace checks {

// A rect must have positive size and lie within 0..598 by 0..429 from boardViewSize. Edges lying
// on the border pass.
constexpr bool onBoard(const QRectF& rect) {
    return rect.width() > 0 && rect.height() > 0 && rect.left() >= 0 && rect.top() >= 0 &&
           rect.right() <= boardViewSize.width && rect.bottom() <= boardViewSize.height;
}

// Zero at both coordinates is the tables' mark for "not set", for labels and centres alike.
constexpr bool isOrigin(QPointF point) {
    return point.x() == 0 && point.y() == 0;
}

constexpr bool isOrigin(Vertex vertex) {
    return vertex.x == 0 && vertex.y == 0;
}

// A part fails if it is off the board, if it has a package without being a chip or is a chip
// without one, or if it has a name without a label or a label without a name.
template <std::size_t N> constexpr bool partsFilledIn(const std::array<FillerPart, N>& parts) {
    for (const FillerPart& part : parts)
        if (!onBoard(part.rect) || (part.kind == Filler::Chip) != part.package.has_value() ||
            part.designator.empty() != isOrigin(part.label))
            return false;
    return true;
}

// Only the first member's rect is checked for the board's bounds.
template <std::size_t N> constexpr bool rowsFilledIn(const std::array<PassiveRow, N>& rows) {
    for (const PassiveRow& row : rows)
        if (!onBoard(row.first) || row.count < 2 || row.designator.empty() != isOrigin(row.label))
            return false;
    return true;
}

// `count` points written, and nothing after them.
template <typename Run> constexpr bool countsMatch(const Run& run, int fewest) {
    if (run.count < fewest || run.count > static_cast<int>(run.points.size()))
        return false;
    for (std::size_t i = 0; i < run.points.size(); ++i)
        if (isOrigin(run.points[i]) != (static_cast<int>(i) >= run.count))
            return false;
    return true;
}

template <typename Runs> constexpr bool runsFilledIn(const Runs& runs, int fewest) {
    for (const auto& run : runs)
        if (!countsMatch(run, fewest))
            return false;
    return true;
}

// A bus fails without a designator, with a first pin below 1, with an empty or reversed pin range,
// without a positive width, or with a turn of any length other than one.
template <std::size_t N> constexpr bool busesFilledIn(const std::array<Bus, N>& buses) {
    for (const Bus& bus : buses)
        if (bus.designator.empty() || bus.firstPin < 1 || bus.lastPin < bus.firstPin || bus.width <= 0 ||
            (bus.turn.x() * bus.turn.x() + bus.turn.y() * bus.turn.y()) != 1)
            return false;
    return true;
}

// Casts each index below componentCount to a Component, so it relies on the enumerators being 0 to
// componentCount − 1. Because the array has exactly componentCount entries, each counted once, the
// tables must name every component exactly once.
constexpr bool eachComponentNamedOnce() {
    for (std::size_t c = 0; c < componentCount; ++c) {
        int named = 0;
        for (const Designator& designator : designators)
            named +=
                designator.component == static_cast<Component>(c) && !isOrigin(designator.centre) ? 1 : 0;
        if (named != 1)
            return false;
    }
    return true;
}

} // namespace checks

// Evaluated at compile time, so a table that breaks one of these rules fails the build with the
// given message.
static_assert(checks::partsFilledIn(componentSideParts) && checks::partsFilledIn(undersideParts),
              "every part lies on the board, a chip has a package, a named part has a label");
static_assert(checks::rowsFilledIn(componentSideRows) && checks::rowsFilledIn(undersideRows),
              "every row of passives lies on the board and has two or more of them");
static_assert(checks::runsFilledIn(componentSideTraces, 2) && checks::runsFilledIn(undersideTraces, 2),
              "every trace has as many points as its count, and at least two");
static_assert(checks::runsFilledIn(componentSidePours, 3) && checks::runsFilledIn(undersidePours, 3),
              "every pour has as many corners as its count, and at least three");
static_assert(checks::busesFilledIn(componentSideBuses) && checks::busesFilledIn(undersideBuses),
              "every bus leaves a part's pins and turns along one axis");
static_assert(checks::eachComponentNamedOnce(), "every measured component's name is placed once");

} // namespace harnvik::pictures
