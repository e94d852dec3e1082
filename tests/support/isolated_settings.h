#pragma once

#include "core/settings.h"

#include <QTemporaryDir>

namespace harnvik {

// The program's settings in a folder of this object's own, for as long as it lives: tests run in
// parallel with each other, and none may see another's choices or the user's.
class IsolatedSettings {
public:
    IsolatedSettings() { Settings::useFile(folder_.filePath(QStringLiteral("Harnvik/Harnvik.conf"))); }
    ~IsolatedSettings() { Settings::useFile({}); }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

private:
    QTemporaryDir folder_;
};

} // namespace harnvik
