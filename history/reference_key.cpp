#include "history/reference_key.h"

namespace harnvik {

namespace {

// Every dash Unicode names as one (Pd), and the minus sign, which a serial typed on a numeric keypad
// of some layouts brings.
bool isDashOrDot(QChar c) {
    return c.category() == QChar::Punctuation_Dash || c == u'\u2212' || c == u'.' || c == u'\u00B7' ||
           c == u'\u2024' || c == u'\uFF0E';
}

} // namespace

QString referenceKey(const QString& reference) {
    const QString folded = reference.toCaseFolded();
    QString key;
    key.reserve(folded.size());
    for (const QChar c : folded) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            isDashOrDot(c))
            continue;
        key.append(c);
    }
    return key;
}

} // namespace harnvik
