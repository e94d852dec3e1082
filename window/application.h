#pragma once

#include "window/version.h"

#include <QFont>

namespace harnvik {

inline constexpr auto applicationName = "Harnvik";
inline constexpr auto applicationVersion = version;

// The name, organisation and version, for --version and the settings file.
void nameApplication();

// The look the window's geometry was made for: the classic Windows style and palette, and fonts
// whose widths fit every caption in its control.
void prepareApplication(); // after the QApplication exists

QFont dialogFont();
QFont promptFont();

// Whether a window can be shown at all: a display, or a platform chosen explicitly.
bool displayAvailable();

} // namespace harnvik
