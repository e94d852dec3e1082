#pragma once

#include "core/version.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <future>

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

// Starts reading the system's font configuration on another thread, to be called before the
// QApplication exists: that reading is most of the font set-up that any window with text waits for,
// and it needs no display, so it runs while the application connects to one. Wait on the result
// before the first font is used; Qt then finds the configuration loaded. Where fontconfig is not the
// font system, nothing is started.
[[nodiscard]] std::future<void> loadFontConfigurationAhead();

// Where a window of `size` goes on a screen's available area: centred where it fits, and otherwise at
// the top and at the left, so that its title bar stays on the screen.
QPoint placeOnScreen(const QRect& available, const QSize& size);
// Where a guide goes while `othersRunning` guides are open already: as placeOnScreen for the first;
// each later one 32 px further right and down, so that it never lies exactly over another, as far
// as the available area leaves room for it.
QPoint placeAfterOthers(const QRect& available, const QSize& size, int othersRunning);
inline constexpr int offsetPerOtherGuide = 32;

// Whether a window can be shown at all: a display, or a platform chosen explicitly.
bool displayAvailable();

// Around the QApplication's construction: a display that cannot be opened ends the program with one
// line that names it ("cannot connect to display :97") and status 1, where Qt would abort. Qt's
// platform messages meanwhile are held back, and passed on once the display is open. `namedDisplay`
// is the command line's -display NAME, which X opens instead of DISPLAY's; empty without it.
void sayWhenTheDisplayCannotBeOpened(const QString& namedDisplay);
void displayOpened();

} // namespace harnvik
