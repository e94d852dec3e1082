#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "guide/known_good.h"

#include <functional>
#include <optional>

class QAction;

namespace harnvik {
class Board;
class Guide;
} // namespace harnvik

namespace harnvik::table {

class BoardTableWindow;

// Reads one saved report as a known-good board, or says in words why not.
using KnownGoodReader = std::function<std::optional<KnownGoodBoard>(const QString& path, QString& problem)>;

// Gives the guide its board table and the keys to the next pin to look at: Ctrl+T ("Board table…")
// opens the table, F3 selects the next pin out of range and F4 the next pin not measured, in tab
// order from the selected pin and round, in the guide and in the table alike; in the table, Shift+F3
// selects the next pin that differs from the known-good boards. The table is made
// only when first opened. "Compare with known-good boards…" chooses the saved reports of good boards
// to compare each reading with; they are remembered and read again at the next start.
class BoardTableController : public QObject {
    Q_OBJECT
public:
    BoardTableController(Guide& guide, Board& board);

    // Board table…, Next pin out of range, Next pin not measured, Compare with known-good boards…,
    // for the guide's context menu.
    QList<QAction*> menuActions() const { return actions_; }
    BoardTableWindow* tableWindow() const { return window_; }

    // Shows the table beside the guide, or brings it to the front, with the keyboard.
    void open();
    // Words for the table's status line; the last are kept for a table opened later.
    void say(const QString& words);
    void selectNextOutOfRange();
    void selectNextNotMeasured();
    void selectNextDiffering();
    // Asks for the reports of known-good boards and compares with them; one that cannot be read is
    // refused in words, and nothing changes.
    void chooseKnownGood();
    // How a report is read, which the report's own code knows.
    void setKnownGoodReader(KnownGoodReader reader) { reader_ = std::move(reader); }
    // The reports last chosen, read again; those gone or unreadable are said in the status line and
    // the rest are used.
    void compareWithRemembered();

signals:
    // The table has just been made: the meter gives it the capture key.
    void windowMade(harnvik::table::BoardTableWindow* window);
    // Said when F3 or F4 find no pin left, for wherever else it should show.
    void said(const QString& words);

private:
    Guide& guide_;
    Board& board_;
    QList<QAction*> actions_;
    QList<QAction*> tableActions_; // the table's keys alone
    QString lastWords_;
    KnownGoodReader reader_;
    QPointer<BoardTableWindow> window_;
};

} // namespace harnvik::table
