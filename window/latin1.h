#pragma once

#include <QString>

#include <string_view>

namespace harnvik {

// The table's names and texts are ASCII, kept as std::string_view: this is their one way into Qt.
inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A text the guide keeps as UTF-16 (a field's reading, the board's reference), unit for unit:
// QString::fromStdU16String would take a leading byte order mark for one and drop it.
inline QString exactly(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace harnvik
