#pragma once

#include <QKeyEvent>

namespace harnvik {

// Return or the keypad's Enter, with no modifier: what moves on from a field, chooses a row or
// connects a meter.
inline bool isPlainEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace harnvik
