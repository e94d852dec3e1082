#include "window/program.h"

#include "meter/meter_window.h"
#include "report/report_actions.h"
#include "window/main_window.h"
#include "window/recovery_keeper.h"

namespace harnvik {

Program::Program()
    : guide_(std::make_unique<MainWindow>())
    , report_(new report::ReportActions(*guide_, guide_->board()))
    , meter_(new meter::MeterController(*guide_, guide_->board()))
    , recovery_(new RecoveryKeeper(*guide_, guide_->board())) {
    // The context menu lists the actions in the order they were added: About comes last.
    report_->addAboutEntry();
}

Program::~Program() = default;

void Program::offerRecovery() {
    recovery_->offerLeftRecoveries();
}

void Program::start(const QString& meterDevice) {
    guide_->showCentred();
    if (!meterDevice.isEmpty())
        meter_->connectAtStart(meterDevice);
    else
        meter_->connectAtStartIfChosen();
}

} // namespace harnvik
