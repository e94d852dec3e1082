#pragma once

#include "guide/measurement_table.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPoint;
class QPushButton;

namespace harnvik {
class Board;
class FittedLabel;
class Guide;
} // namespace harnvik

namespace harnvik::table {

class BoardTableModel;
class BoardTableRows;
class FrozenColumnsView;

// Every pin at a glance: the board's note above a table of the pins, sorted and filtered from the
// keyboard as well as by the header, Component and Pin kept in view while it scrolls right, with the
// pins counted by verdict and a status line below. Enter or a double-click on a row
// selects that pin in the guide as a click would, and the keyboard stays here; the current row
// follows the guide's selection. A pin's note and its unpowered readings are edited by a double-click
// on their cells, or F2 (the note, from any other column). Above the table, the known-good boards
// compared with and their warnings; the header's context menu chooses the columns shown.
class BoardTableWindow : public QWidget {
    Q_OBJECT
public:
    BoardTableWindow(Guide& guide, Board& board);

    // Shows words in the status line, which a screen reader can reach: words too long for its one
    // line are shortened, whole in its tooltip; the line never widens the window.
    void say(const QString& words);
    // To the guide's right, else its left, below or above it; never over it where the screen has
    // room for both.
    void placeBesideGuide();

signals:
    // "Compare with known-good boards…" was clicked.
    void compareChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void choose(const QModelIndex& index);
    void editCell();
    void chooseColumns(const QPoint& at);
    void showKnownGood();
    void followSelection(const MeasurementPoint* point);
    void sortChosen();
    void showSort(int column, Qt::SortOrder order);
    void boardNoteEdited(const QString& text);
    void showBoardNote();
    void showCount();

    Guide& guide_;
    Board& board_;
    BoardTableModel* pins_;
    BoardTableRows* rows_;
    QLineEdit* boardNote_ = nullptr;
    QComboBox* filter_ = nullptr;
    QComboBox* sortColumn_ = nullptr;
    QCheckBox* descending_ = nullptr;
    FrozenColumnsView* view_ = nullptr;
    QLabel* count_ = nullptr;
    FittedLabel* status_ = nullptr;
    FittedLabel* knownGood_ = nullptr;
    QLabel* warnings_ = nullptr;
    QPushButton* compare_ = nullptr;
};

} // namespace harnvik::table
