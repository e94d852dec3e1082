#pragma once

#include <QString>

namespace harnvik {

// A board's reference as it is found again: trimmed, case-folded, with blanks, dashes and dots
// removed, so that " sn-4711" and "SN4711" name one board. Control characters go too: a scanner may
// send a tab or a carriage return with the serial.
QString referenceKey(const QString& reference);

} // namespace harnvik
