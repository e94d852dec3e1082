#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace harnvik::testing {

// The window's control of that object name; a missing one stops the test binary with its name.
template <typename T = QWidget> T* findControl(const QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (found == nullptr)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

} // namespace harnvik::testing
