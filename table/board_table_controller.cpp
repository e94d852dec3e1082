/*
 * Turns the rows of actionRows into the table's actions, putting those marked inGuide on the guide
 * and in actions_ and the rest in tableActions_. The table window is made on the first open and
 * given both lists and the last status words. A choice of known-good reports goes through
 * heldFiles, which drops repeats, and then through readEach, which uses the reader given to
 * setKnownGoodReader; with no reader set, every file is refused. The Board gets the values, and
 * Settings the paths, only when every file reads and none is cut off. compareWithRemembered reads
 * the remembered paths again, keeps whatever reads and says what did not.
 */
#include "table/board_table_controller.h"

#include "core/board.h"
#include "core/dialogs.h"
#include "core/guide.h"
#include "core/isolated.h"
#include "core/settings.h"
#include "core/text.h"
#include "guide/pin_count.h"
#include "table/board_table_window.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace harnvik::table {

namespace {

// One action as the constructor builds it: its object name, its text, its shortcut (an empty
// combination gives none) and the slot its triggered signal calls.
struct ActionRow {
    std::string_view objectName;
    std::string_view text; // UTF-8
    QKeyCombination key;
    void (BoardTableController::*triggered)();
    bool inGuide; // else the table's alone
};

// The constructor walks this array in order, so this is the order of the guide's actions and of
// menuActions.
constexpr std::array<ActionRow, 5> actionRows{{
    {"boardTableAction", "Board table\u2026", QKeyCombination(Qt::CTRL, Qt::Key_T),
     &BoardTableController::open, true},
    {"nextOutOfRangeAction", "Next pin out of range", QKeyCombination(Qt::Key_F3),
     &BoardTableController::selectNextOutOfRange, true},
    {"nextNotMeasuredAction", "Next pin not measured", QKeyCombination(Qt::Key_F4),
     &BoardTableController::selectNextNotMeasured, true},
    {"compareKnownGoodAction", "Compare with known-good boards\u2026", QKeyCombination(),
     &BoardTableController::chooseKnownGood, true},
    {"nextDifferingAction", "Next pin that differs from the known-good boards",
     QKeyCombination(Qt::SHIFT, Qt::Key_F3), &BoardTableController::selectNextDiffering, false},
}};
static_assert(actionRows.size() == 5);

// The reports to read, each file once: paths that lead to one file (by another folder, through a
// link) count once, by the file's canonical path; a path that leads nowhere is kept, to be said
// missing. At most mostKnownGoodBoards; `cut` when more were given.
struct HeldFiles {
    QStringList paths;
    bool cut = false;
};

// A path whose file exists is keyed by its canonical path, and one that does not by its absolute
// path, so a missing file given twice is still kept only once. The path kept is the one given, not
// the key. Repeats are skipped before the limit is checked: with room for two, the paths a, a, b
// are held whole, while a, b, c are cut after b.
HeldFiles heldFiles(const QStringList& given) {
    HeldFiles held;
    QSet<QString> seen;
    for (const QString& path : given) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        const QString file = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
        if (seen.contains(file))
            continue;
        // Reached only by a new file once the list is full; the loop stops there, so later paths
        // are never looked at.
        if (static_cast<std::size_t>(held.paths.size()) == mostKnownGoodBoards) {
            held.cut = true;
            break;
        }
        seen.insert(file);
        held.paths << path;
    }
    return held;
}

// The boards named when a choice is said in the status line; the rest are counted.
constexpr std::size_t boardsNamedInStatus = 10;

QString limitInWords() {
    return QStringLiteral("At most %1 known-good reports are compared with.").arg(mostKnownGoodBoards);
}

// boards and files grow together, one entry per report read, so equal indices name the same
// report; problems and refused match index for index in the same way.
struct KnownGoodRead {
    std::vector<KnownGoodValues> boards;
    std::vector<std::u16string> files;
    QStringList problems; // one per file refused
    QStringList refused;
};

// The reports remembered that cannot be read, for the status line: one said whole with its reason,
// more counted, the first few named.
QString refusedInWords(const KnownGoodRead& read) {
    // Five refused reports give "5 known-good reports cannot be read: " followed by the first
    // three names, isolated, then " and 2 more."; a single refused report gives its own problem
    // text instead.
    constexpr qsizetype named = 3;
    if (read.refused.size() == 1)
        return read.problems.first();
    QStringList names;
    for (qsizetype at = 0; at < std::min(read.refused.size(), named); ++at)
        names << isolated(read.refused[at]);
    QString words = QStringLiteral("%1 known-good reports cannot be read: ").arg(read.refused.size()) +
                    names.join(QStringLiteral(", "));
    if (read.refused.size() > named)
        words += QStringLiteral(" and %1 more").arg(read.refused.size() - named);
    return words + QLatin1Char('.');
}

// Each report is kept as the values the comparison needs as soon as it is read: only one report's
// texts are held at a time.
KnownGoodRead readEach(const KnownGoodReader& reader, const QStringList& paths) {
    KnownGoodRead read;
    for (const QString& path : paths) {
        QString problem;
        // Paths are read in the order given, and a refused one does not stop the loop, so a single
        // pass finds every unreadable file.
        const std::optional<KnownGoodBoard> board = reader ? reader(path, problem) : std::nullopt;
        if (!board) {
            read.problems << problem;
            read.refused << path;
            continue;
        }
        // Converted to the comparison's values at once, so the whole KnownGoodBoard goes out of
        // scope with this iteration.
        read.boards.push_back(valuesOf(*board));
        read.files.push_back(path.toStdU16String());
    }
    return read;
}

} // namespace

// Parented to the guide, so it is deleted with it; each action is parented to this controller.
BoardTableController::BoardTableController(Guide& guide, Board& board)
    : QObject(&guide)
    , guide_(guide)
    , board_(board) {
    for (const ActionRow& row : actionRows) {
        auto* action = new QAction(fromUtf8(row.text), this);
        action->setObjectName(latin1(row.objectName));
        if (row.key != QKeyCombination())
            action->setShortcut(QKeySequence(row.key));
        // WindowShortcut makes a key act only in a window that holds the action, which is why the
        // table window is given these same QAction objects.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, row.triggered);
        if (row.inGuide) {
            guide.addAction(action);
            actions_ += action;
        } else {
            tableActions_ += action;
        }
    }
    // window_ is a QPointer, so a table window deleted elsewhere reads as null here and in open().
    connect(&guide, &Guide::closing, this, [this] {
        if (window_ != nullptr)
            window_->close();
    });
}

void BoardTableController::open() {
    if (window_ == nullptr) {
        window_ = new BoardTableWindow(guide_, board_);
        // The same actions as the guide's: two shortcuts on one key would be ambiguous.
        window_->addActions(actions_);
        window_->addActions(tableActions_);
        // Replays words said before the window existed, which say() has kept.
        window_->say(lastWords_);
        connect(window_, &BoardTableWindow::compareChosen, this, &BoardTableController::chooseKnownGood);
        emit windowMade(window_);
    }
    // Placed beside the guide only when hidden, so a table the user has moved stays where it is
    // while shown.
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
    // Kept for the table through say(), and also sent out through said, since F3 may be pressed in
    // the guide with no table open.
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

void BoardTableController::selectNextDiffering() {
    const MeasurementPoint* next = nextDiffering(board_.model(), board_.model().selected());
    if (next != nullptr) {
        guide_.selectPin(*next);
        return;
    }
    // Unlike F3 and F4, this emits no said. The words tell an empty known-good set apart from one
    // that every pin matches.
    say(board_.model().knownGood().empty() ? QStringLiteral("No known-good boards are compared with.")
                                           : QStringLiteral("No pin differs from the known-good boards."));
}

void BoardTableController::chooseKnownGood() {
    // The table owns the dialog when it is the active window, otherwise the guide's dialog parent
    // does, so the dialog and any refusal appear over the window in use.
    QWidget* parent = window_ != nullptr && window_->isActiveWindow() ? static_cast<QWidget*>(window_)
                                                                      : guide_.dialogParent();
    QStringList remembered = Settings::knownGoodFiles();
    QFileDialog dialog(parent, QStringLiteral("Compare with known-good boards"),
                       remembered.isEmpty() ? QString() : QFileInfo(remembered.constLast()).path(),
                       QStringLiteral("CSV reports (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QStringList chosen;
    for (const QString& path : dialog.selectedFiles())
        chosen << QFileInfo(path).absoluteFilePath();
    // A file chosen twice, or by a link to it as well, is one board.
    const HeldFiles held = heldFiles(chosen);
    // Too many files refuse the whole choice, where compareWithRemembered would keep the first
    // ones.
    if (held.cut) {
        showMessage(
            parent, QMessageBox::Critical, QStringLiteral("Compare with known-good boards"),
            limitInWords() +
                QStringLiteral(" More were chosen; the known-good boards compared with stay as they were."));
        return;
    }
    const QStringList& paths = held.paths;
    KnownGoodRead read = readEach(reader_, paths);
    // Any unreadable file refuses the whole choice; all the problems found are passed to
    // firstFewLines for the message.
    if (!read.problems.isEmpty()) {
        showMessage(parent, QMessageBox::Critical, QStringLiteral("Compare with known-good boards"),
                    firstFewLines(read.problems) +
                        QStringLiteral("\nThe known-good boards compared with stay as they were."));
        return;
    }
    // Reached only when every chosen file has been read. The Board gets the values and file names
    // in matching order, and the paths are then remembered for the next start.
    board_.setKnownGood(KnownGoodSet(std::move(read.boards)), std::move(read.files));
    Settings::setKnownGoodFiles(paths);
    say(fromUtf8(knownGoodSetInWords(board_.model().knownGood(), boardsNamedInStatus)) + QLatin1Char('.'));
}

void BoardTableController::compareWithRemembered() {
    // Unlike chooseKnownGood, a list that is too long keeps its first paths, and unreadable files
    // are left out instead of refusing the rest. An empty list leaves the Board as it was. When
    // every remembered file fails, the Board is still given an empty set.
    const HeldFiles held = heldFiles(Settings::knownGoodFiles());
    if (held.paths.isEmpty())
        return;
    KnownGoodRead read = readEach(reader_, held.paths);
    const bool noneLeft = read.boards.empty();
    board_.setKnownGood(KnownGoodSet(std::move(read.boards)), std::move(read.files));
    QStringList words;
    if (held.cut)
        words << limitInWords() +
                     QStringLiteral(" The first %1 remembered are used.").arg(mostKnownGoodBoards);
    if (!read.problems.isEmpty())
        words << refusedInWords(read) + (noneLeft ? QStringLiteral(" No known-good boards are compared with.")
                                                  : QStringLiteral(" The other known-good boards are used."));
    // Nothing is said when every remembered file read and none was cut off.
    if (!words.isEmpty())
        say(words.join(QLatin1Char(' ')));
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board_table_controller.cpp"
