#pragma once

#include <QChar>
#include <QString>

namespace harnvik {

// A text from outside (a reference, a file's name, a field's name read from a file) set apart in a
// message by Unicode's isolates, FSI U+2068 and PDI U+2069, so that its own direction marks (U+202E,
// say) cannot reorder the words around it.
inline QString isolated(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace harnvik
