/*
 * Turns a stored colour into a screen colour: the flag bit gives the palette's base colour, and
 * otherwise the low three bytes are red, green and blue.
 */
#include "core/colours.h"

#include <QApplication>
#include <QPalette>

namespace harnvik {

QColor displayedColour(StoredColour colour) {
    constexpr StoredColour systemColourFlag = 0x80000000;
    if ((colour & systemColourFlag) != 0)
        return QApplication::palette("QLineEdit").color(QPalette::Base);
    // For example, 0x000000FF is red, giving QColor(255, 0, 0).
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace harnvik
