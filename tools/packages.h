#pragma once

// The parts' packages, laid out to fill a given area: the same geometry draws a part a few pixels
// across on a board view and two hundred pixels across on its close-up, and tells where each pin's
// probe mark goes.

#include "guide/measurement_table.h"
#include "painting.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace harnvik::pictures {

enum class Package : std::uint8_t {
    Soic8,  // pins 1 to 4 down the left side, 5 to 8 up the right side
    Soic14, // the same with 7 a side
    Dip18,  // lying along the area, notch on the left: 1 to 9 along the bottom, 10 to 18 back along the top
    Sot23,  // 1 and 2 along the bottom, 3 at the top
    To220,  // lying flat, tab at the top, legs 1 (IN), 2 (GND), 3 (OUT) from left to right
    Qfp64,  // 16 a side, counter-clockwise from the top of the left side
};

enum class PadShape : std::uint8_t { Rect, Round, Square };

struct Lead {
    int pin;
    QPointF root;    // where it leaves the body
    QPointF tip;     // its far end
    QPointF probe;   // where the probe touches it
    QPointF outward; // unit vector away from the body
    double width;
    QRectF pad;
    PadShape padShape;
};

struct Footprint {
    Package package;
    QRectF body;
    QRectF tab;              // the metal tab of a TO-220; empty otherwise
    std::vector<Lead> leads; // in pin order
    const Lead& lead(int pin) const { return leads.at(static_cast<std::size_t>(pin - 1)); }
    bool throughHole() const { return package == Package::Dip18 || package == Package::To220; }
};

Footprint footprintOf(Package package, const QRectF& area);

// The centre of the screw hole in a TO-220's tab.
QPointF tabHole(const QRectF& tab);

// The package of each measured component, and the face of the board it sits on.
Package packageOf(Component component);
Side sideOf(Component component);

// Board views show the parts small; close-ups add the moulded marks and the solder fillets.
enum class Detail : std::uint8_t { Board, CloseUp };

void drawPads(QPainter& painter, const Footprint& footprint);
void drawPart(QPainter& painter, const Footprint& footprint, Detail detail);

} // namespace harnvik::pictures
