#include "window/program.h"

#include "core/guide.h"
#include "history/bench_dialog.h"
#include "history/history_keeper.h"
#include "meter/meter_window.h"
#include "recovery/recovery_keeper.h"
#include "report/known_good_reports.h"
#include "report/report_actions.h"
#include "table/board_table_controller.h"
#include "table/board_table_window.h"
#include "window/help_window.h"
#include "window/main_window.h"
#include "window/passing_note.h"
#include "window/program_size.h"

#include <QAction>
#include <QMenu>
#include <QStandardPaths>

#include <span>

namespace harnvik {

namespace {

// Said once at a start with an empty board: the guide itself shows no menu bar.
constexpr auto whereEverythingIs = "Right-click for reports, the meter and the board table; F1 for the keys.";

// F1, in the guide's window: its shortcut is the guide's before the meter chooses its capture key.
QAction* makeHelpAction(MainWindow& guide) {
    auto* help = new QAction(QStringLiteral("Keys and where everything is\u2026"), &guide);
    help->setObjectName(QStringLiteral("helpAction"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    help->setShortcutVisibleInContextMenu(true);
    guide.asGuide().addAction(help);
    return help;
}

// Shows the sections' actions as the guide's context menu, top to bottom with a separator between
// sections, on a right-click outside the fields (which keep their own edit menu).
void giveContextMenu(MainWindow& guide, std::span<const QList<QAction*>> sections) {
    QList<QAction*> entries;
    for (const QList<QAction*>& section : sections) {
        if (!entries.isEmpty()) {
            auto* separator = new QAction(&guide);
            separator->setSeparator(true);
            entries += separator;
        }
        entries += section;
    }
    guide.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&guide, &QWidget::customContextMenuRequested, &guide,
                     [&guide, entries](const QPoint& at) {
                         QMenu::exec(entries, guide.mapToGlobal(at), nullptr, &guide);
                     });
}

// The bench's history beside the recovery files, in the program's own data folder.
QString historyPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/history.sqlite");
}

} // namespace

Program::Program()
    : guide_(std::make_unique<MainWindow>(board_))
    , report_(new report::ReportActions(guide_->asGuide(), board_))
    , table_(new table::BoardTableController(guide_->asGuide(), board_))
    , help_(makeHelpAction(*guide_))
    , meter_(new meter::MeterController(guide_->asGuide(), board_))
    , recovery_(new RecoveryKeeper(guide_->asGuide(), board_))
    , passingNote_(new PassingNote(*guide_))
    , history_(new HistoryKeeper(board_, historyPath(), rememberedIdentity(), guide_.get())) {
    // The guide's context menu, top to bottom: the size, the help and About come last.
    QAction* size = makeSizeAction(*guide_, [this](const QString& line) { passingNote_->say(line); });
    const MenuSections contextMenu{
        report_->recordActions(),
        table_->menuActions(),
        meter_->menuActions(),
        QList<QAction*>{makeBenchAction(guide_->asGuide(), *history_)},
        QList<QAction*>{size, help_, report_->aboutAction()},
    };
    giveContextMenu(*guide_, contextMenu);
    // The help lists the same actions, as they are when it opens.
    QObject::connect(help_, &QAction::triggered, guide_.get(), [this, contextMenu] {
        if (helpWindow_ == nullptr) {
            helpWindow_ = new HelpWindow(*guide_, contextMenu);
            QObject::connect(&guide_->asGuide(), &Guide::closing, helpWindow_, &QWidget::close);
        }
        helpWindow_->showNow();
    });
    // The capture key captures in the table as in the other windows.
    QObject::connect(table_, &table::BoardTableController::windowMade, meter_,
                     [this](table::BoardTableWindow* window) { meter_->addCaptureActionsTo(*window); });
    // What was saved, printed or opened, and a next pin not found, are said in passing beside the
    // guide and in the table's status line, where a screen reader finds them later.
    QObject::connect(report_, &report::ReportActions::confirmed, passingNote_, &PassingNote::say);
    QObject::connect(report_, &report::ReportActions::confirmed, table_, &table::BoardTableController::say);
    QObject::connect(table_, &table::BoardTableController::said, passingNote_, &PassingNote::say);
    QObject::connect(history_, &HistoryKeeper::problem, passingNote_, &PassingNote::say);
    // The known-good boards are read as reports; those chosen last time are compared with at once.
    table_->setKnownGoodReader(&report::readKnownGoodReport);
    table_->compareWithRemembered();
}

Program::~Program() = default;

void Program::offerRecovery() {
    recovery_->offerLeftRecoveries();
}

void Program::start(const QString& meterDevice) {
    const int othersRunning = recovery_->othersRunning();
    recovery_->holdLockForTheRun();
    guide_->showCentred(othersRunning);
    if (board_.model().filledCount() == 0)
        passingNote_->say(QLatin1StringView(whereEverythingIs));
    if (!meterDevice.isEmpty())
        meter_->connectAtStart(meterDevice);
    else
        meter_->connectAtStartIfChosen();
}

} // namespace harnvik
