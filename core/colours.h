#pragma once

#include "guide/reading_check.h"

#include <QColor>

namespace harnvik {

// The colour a stored colour shows on this screen: its red, green and blue bytes, or for the window
// background the palette's base colour of a line edit, the only system colour in use.
QColor displayedColour(StoredColour colour);

} // namespace harnvik
