#include "window/passing_note.h"

#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace harnvik {

namespace {

// Between the frame and the note, so that the two read as separate things.
constexpr int gapToFrame = 2;

} // namespace

QPoint passingNotePlace(const QRect& frame, const QSize& note, const QRect& screen) {
    const int x =
        std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - note.width()));
    const int below = frame.bottom() + 1 + gapToFrame;
    const int above = frame.top() - gapToFrame - note.height();
    if (below + note.height() <= screen.bottom() + 1)
        return {x, below};
    if (above >= screen.top())
        return {x, above};
    const int roomBelow = screen.bottom() - frame.bottom();
    const int roomAbove = frame.top() - screen.top();
    return {x, roomBelow >= roomAbove ? screen.bottom() + 1 - note.height() : screen.top()};
}

PassingNote::PassingNote(QWidget& window)
    : QFrame(&window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , window_(window)
    , label_(new QLabel(this))
    , timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("passingNote"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label_);
    timer_->setSingleShot(true);
    timer_->setInterval(shownFor);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
}

void PassingNote::say(const QString& line) {
    line_ = line;
    setWindowTitle(line);
    setAccessibleName(line);
    setAccessibleDescription(line);
    // A file's name can be longer than the screen is wide: its middle goes, the title keeps it whole.
    const QRect screen = window_.screen()->availableGeometry();
    const QMargins margins = layout()->contentsMargins();
    const int widest = std::max(1, screen.width() - 2 * frameWidth() - margins.left() - margins.right());
    label_->setText(label_->fontMetrics().elidedText(line, Qt::ElideMiddle, widest));
    adjustSize();
    move(passingNotePlace(window_.frameGeometry(), frameSize(), screen));
    show();
    raise();
    timer_->start();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace harnvik

// moc's code for the class above, compiled here rather than in a file of its own.
#include "moc_passing_note.cpp"
