#include "table/board_table_controller.h"

#include "table/board_table_window.h"
#include "window/board.h"
#include "window/main_window.h"
#include "window/text.h"

#include <QAction>

#include <array>
#include <string_view>

namespace harnvik::table {

namespace {

struct ActionRow {
    std::string_view objectName;
    std::string_view text; // UTF-8
    QKeyCombination key;
    void (BoardTableController::*triggered)();
};

constexpr std::array<ActionRow, 3> actionRows{{
    {"boardTableAction", "Board table\u2026", QKeyCombination(Qt::CTRL, Qt::Key_T),
     &BoardTableController::open},
    {"nextOutOfRangeAction", "Next pin out of range", QKeyCombination(Qt::Key_F3),
     &BoardTableController::selectNextOutOfRange},
    {"nextNotMeasuredAction", "Next pin not measured", QKeyCombination(Qt::Key_F4),
     &BoardTableController::selectNextNotMeasured},
}};
static_assert(actionRows.size() == 3);

} // namespace

BoardTableController::BoardTableController(MainWindow& guide, Board& board)
    : QObject(&guide)
    , guide_(guide)
    , board_(board) {
    for (const ActionRow& row : actionRows) {
        auto* action = new QAction(fromUtf8(row.text), &guide);
        action->setObjectName(latin1(row.objectName));
        action->setShortcut(QKeySequence(row.key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, row.triggered);
        guide.addAction(action);
        actions_ += action;
    }
    connect(&guide, &MainWindow::closing, this, [this] {
        if (window_ != nullptr)
            window_->close();
    });
}

void BoardTableController::open() {
    if (window_ == nullptr) {
        window_ = new BoardTableWindow(guide_, board_);
        // The same actions as the guide's: two shortcuts on one key would be ambiguous.
        window_->addActions(actions_);
        window_->say(lastWords_);
        emit windowMade(window_);
    }
    if (!window_->isVisible()) {
        window_->placeBesideGuide();
        window_->show();
    }
    window_->raise();
    window_->activateWindow();
}

void BoardTableController::say(const QString& words) {
    lastWords_ = words;
    if (window_ != nullptr)
        window_->say(words);
}

void BoardTableController::selectNextOutOfRange() {
    const MeasurementPoint* next = board_.model().nextOutOfRange(board_.model().selected());
    if (next != nullptr) {
        guide_.selectPin(*next);
        return;
    }
    const QString words = QStringLiteral("No pin is out of range.");
    say(words);
    emit said(words);
}

void BoardTableController::selectNextNotMeasured() {
    const MeasurementPoint* next = board_.model().nextNotMeasured(board_.model().selected());
    if (next != nullptr) {
        guide_.selectPin(*next);
        return;
    }
    const QString words = QStringLiteral("Every pin is measured.");
    say(words);
    emit said(words);
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board_table_controller.cpp"
