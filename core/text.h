#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <string_view>

namespace harnvik {

// Every text the program keeps outside Qt comes into Qt through one of these, so that each kind is
// read by its one rule.

// The tables' names and texts are ASCII, kept as std::string_view.
inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A text the guide keeps as UTF-16 (a field's reading, the board's reference), unit for unit:
// QString::fromStdU16String would take a leading byte order mark for one and drop it.
inline QString exactly(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// A text kept as UTF-8 (a meter's name or output, words of the guide's logic), a leading byte order
// mark included: QString::fromUtf8 and fromStdString would drop it.
inline QString fromUtf8(std::string_view text) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace harnvik
