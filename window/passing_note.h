#pragma once

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>

class QLabel;
class QTimer;

namespace harnvik {

// Where a passing note of that size goes beside a window's frame on a screen's available area: just
// below the frame, or just above it when there is no room below, its left edge on the frame's and
// kept on the screen. A frame that leaves room on neither side gets the note on the side with more
// room, at the screen's edge, where it covers the least of the window.
QPoint passingNotePlace(const QRect& frame, const QSize& note, const QRect& screen);

// One line said in passing beside a window, such as what was just saved: a small frameless window of
// its own, which takes no focus and goes after a few seconds. A file dialog closing or the pointer
// moving over a field leaves it alone, as it would not a tooltip. A screen reader is told the line
// too, and the window's title is the line, so that it can be found by name.
class PassingNote : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds shownFor{4000};

    // The note stands beside `window`, which owns it.
    explicit PassingNote(QWidget& window);

    // Shows the line beside the window for shownFor, in place of any line shown before.
    void say(const QString& line);
    QString line() const { return line_; }

private:
    QWidget& window_;
    QLabel* label_;
    QTimer* timer_;
    QString line_;
};

} // namespace harnvik
