#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace harnvik {

// A path the build gives relative to the test program's own folder (the assets, the program, a
// wrapper it writes), so that a test's objects are the same in every checkout and a compiler cache
// shared by checkouts serves them.
inline QString besideTestBinary(const char* relative) {
    const QFileInfo binary(QStringLiteral("/proc/self/exe"));
    return QDir::cleanPath(QFileInfo(binary.symLinkTarget()).absolutePath() + u'/' +
                           QString::fromUtf8(relative));
}

} // namespace harnvik
