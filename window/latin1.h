#pragma once

#include <QString>

#include <string_view>

namespace harnvik {

// The table's names and texts are ASCII, kept as std::string_view: this is their one way into Qt.
inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace harnvik
