#include "core/fitted_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace harnvik {

FittedLabel::FittedLabel(int lines, QWidget* parent)
    : QLabel(parent)
    , lines_(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(lines > 1);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width comes from the window, never from the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(1);
    keepHeight();
}

void FittedLabel::keepHeight() {
    const int margins = 2 * margin() + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(lines_ * fontMetrics().lineSpacing() + margins);
    fit();
}

void FittedLabel::setFullText(const QString& text) {
    fullText_ = text;
    fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        keepHeight();
}

bool FittedLabel::fits(const QString& text) const {
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (lines_ > 1)
        flags |= Qt::TextWordWrap;
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
    return needed.width() <= room.width() && needed.height() <= lines_ * fontMetrics().lineSpacing();
}

// The longest beginning of the text that fits with an ellipsis after it.
void FittedLabel::fit() {
    if (fits(fullText_)) {
        setText(fullText_);
        setToolTip(QString());
        return;
    }
    qsizetype shortest = 0;
    qsizetype longest = fullText_.size();
    while (shortest < longest) {
        const qsizetype middle = (shortest + longest + 1) / 2;
        if (fits(fullText_.left(middle).trimmed() + QChar(0x2026)))
            shortest = middle;
        else
            longest = middle - 1;
    }
    setText(fullText_.left(shortest).trimmed() + QChar(0x2026));
    setToolTip(fullText_);
}

} // namespace harnvik

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_fitted_label.cpp"
