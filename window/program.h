#pragma once

#include "core/board.h"

#include <QString>

class QAction;

#include <memory>

namespace harnvik {

class HelpWindow;
class HistoryKeeper;
class MainWindow;
class PassingNote;
class RecoveryKeeper;

namespace meter {
class MeterController;
}
namespace report {
class ReportActions;
}
namespace table {
class BoardTableController;
}

// The whole program, wired in this one place: the board, and the guide's window with the report's
// actions, the board table, the meter and the recovery, each of which takes the board. main, the
// start-up probe and the tests of the whole program build it, so that a part added here is wired
// once for all of them.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Board& board() { return board_; }
    MainWindow& guide() { return *guide_; }
    report::ReportActions& report() { return *report_; }
    meter::MeterController& meter() { return *meter_; }
    table::BoardTableController& table() { return *table_; }
    RecoveryKeeper& recovery() { return *recovery_; }
    HistoryKeeper& history() { return *history_; }
    // The line said in passing beside the guide: what was saved, printed or opened.
    PassingNote& passingNote() { return *passingNote_; }

    // Offers back the readings of a Harnvik that ended without being closed, in a question of its
    // own, before the guide shows. main asks before start(); a test that does not ask never meets a
    // question that a test killed before it left behind.
    void offerRecovery();
    // Shows the guide in the centre of the screen (offset from it for each other Harnvik running,
    // so as not to cover one exactly) and, when a device is named or the meter window's
    // "Connect at start" is on, connects to it with the meter window beside the guide. A board with
    // no readings gets a passing note that says where everything is.
    void start(const QString& meterDevice = {});

private:
    Board board_; // outlives the guide and everything that reads it
    std::unique_ptr<MainWindow> guide_;
    report::ReportActions* report_; // owned by the guide
    // Made before the meter, which refuses as its capture key every shortcut the guide has by then.
    table::BoardTableController* table_; // owned by the guide
    QAction* help_;                      // F1, owned by the guide; made before the meter too
    meter::MeterController* meter_;      // owned by the guide
    RecoveryKeeper* recovery_;           // owned by the guide
    PassingNote* passingNote_;           // owned by the guide
    HistoryKeeper* history_;             // owned by the guide
    HelpWindow* helpWindow_ = nullptr;   // owned by the guide, made when first asked for
};

} // namespace harnvik
