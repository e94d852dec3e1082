#include "window/start_showing_line_edit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace harnvik {

namespace {

// QLineEdit's own margin between its contents and its text, on the left and on the right.
constexpr int lineEditTextMargin = 2;

} // namespace

StartShowingLineEdit::StartShowingLineEdit(QWidget* parent)
    : QLineEdit(parent) {
    // A text set by the program while nobody edits the field (a restored reading, a capture into a
    // field of an inactive window) shows from its start.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!beingEdited())
            setCursorPosition(0);
    });
}

bool StartShowingLineEdit::beingEdited() const {
    return hasFocus() || ownMenuOpen_ || takingKey_;
}

void StartShowingLineEdit::focusInEvent(QFocusEvent* event) {
    const std::optional<HeldEditing> held = std::exchange(heldWhileInactive_, std::nullopt);
    const bool comingBack =
        event->reason() == Qt::ActiveWindowFocusReason && held.has_value() && held->text == text();
    // A menu closing leaves the cursor and the selection where they were: its Copy or Cut acted on them.
    if (!comingBack && event->reason() != Qt::PopupFocusReason)
        end(false);
    ownMenuOpen_ = false;
    QLineEdit::focusInEvent(event);
    if (comingBack)
        bringBack(*held);
}

void StartShowingLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        ownMenuOpen_ = true; // a menu over the field: the field is still being edited
        return;
    }
    if (event->reason() == Qt::ActiveWindowFocusReason)
        heldWhileInactive_ = HeldEditing{text(), cursorPosition(), selectionStart(), selectionLength()};
    setCursorPosition(0);
}

void StartShowingLineEdit::bringBack(const HeldEditing& held) {
    if (held.selectionLength <= 0) {
        setCursorPosition(held.cursor);
        return;
    }
    // A selection made leftwards keeps its cursor at its start.
    if (held.cursor == held.selectionStart)
        setSelection(held.selectionStart + held.selectionLength, -held.selectionLength);
    else
        setSelection(held.selectionStart, held.selectionLength);
}

void StartShowingLineEdit::keyPressEvent(QKeyEvent* event) {
    const QScopedValueRollback taking(takingKey_, true);
    QLineEdit::keyPressEvent(event);
}

void StartShowingLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QScopedValueRollback taking(takingKey_, true);
    QLineEdit::inputMethodEvent(event);
}

QRect StartShowingLineEdit::contentsArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
}

QRect StartShowingLineEdit::textArea() const {
    return contentsArea().adjusted(lineEditTextMargin, 0, -lineEditTextMargin, 0);
}

// As QLineEdit decides to scroll: its text, one pixel wider, does not fit. A text of thousands of
// characters is mostly measured by its start, which is wider than the field already.
bool StartShowingLineEdit::cutByTheEdge() const {
    const QString shown = displayText();
    if (shown.isRightToLeft() || layoutDirection() != Qt::LeftToRight ||
        (alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft) != 0)
        return false;
    const int width = textArea().width();
    const QFontMetricsF metrics(font());
    const auto tooWide = [&](const QString& text) {
        return qRound(metrics.horizontalAdvance(text)) + 1 > width;
    };
    const qsizetype start = std::max(width, 0) + 1;
    return shown.size() > start ? tooWide(shown.left(start)) || tooWide(shown) : tooWide(shown);
}

void StartShowingLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (beingEdited() || cursorPosition() != 0 || hasSelectedText() || !cutByTheEdge())
        return;
    drawCutMark();
}

// Three dots, one dot apart, on the baseline after the last whole character that leaves room for
// them; the face's colour hides whatever the edge cut. The dots are small, a pixel at the guide's
// font, so that as many characters as possible show.
void StartShowingLineEdit::drawCutMark() {
    const QRect area = textArea();
    const QFontMetricsF metrics(font());
    const int dot = std::max(1, qRound(metrics.xHeight() / 6));
    const int markWidth = 5 * dot;
    const QString shown = displayText();
    const auto widthOf = [&](qsizetype characters) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(shown.left(characters))));
    };
    qsizetype kept = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        if (widthOf(next) + markWidth > area.width())
            break;
        kept = next;
    }
    const int markLeft = area.left() + widthOf(kept);

    const QRect contents = contentsArea();
    // Where QLineEdit puts the line of text, centred in the contents.
    const QFontMetrics lineMetrics(font());
    const int baseline =
        contents.top() + (contents.height() - lineMetrics.height() + 1) / 2 + lineMetrics.ascent();

    QPainter painter(this);
    painter.setClipRect(contents);
    painter.fillRect(QRect(markLeft, contents.top(), contents.right() + 1 - markLeft, contents.height()),
                     palette().brush(QPalette::Base));
    for (int at = 0; at < 3; ++at)
        painter.fillRect(QRect(markLeft + 2 * dot * at, baseline - dot, dot, dot),
                         palette().color(QPalette::Text));
}

} // namespace harnvik

// moc's code for the class above, compiled here rather than in a file of its own.
#include "moc_start_showing_line_edit.cpp"
