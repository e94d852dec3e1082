#pragma once

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace harnvik {

// Before the QApplication exists, which reads QT_SCALE_FACTOR once: the size remembered in the
// settings for the whole program, unless the environment sets QT_SCALE_FACTOR, which then holds.
// The names of the application must be set, for the settings file's place.
void useRememberedSize();

// A size in words, as the menu offers it: "1.25×".
QString sizeName(double size);

// The context menu's "Size" entry, whose submenu offers each of programSizes, the one remembered
// checked. A choice is remembered for the next start, and `say` is told so in words.
QAction* makeSizeAction(QWidget& guide, const std::function<void(const QString&)>& say);

} // namespace harnvik
