#include "window/program.h"

#include "meter/meter_window.h"
#include "report/report_actions.h"
#include "window/main_window.h"
#include "window/passing_note.h"
#include "window/recovery_keeper.h"

#include <QAction>
#include <QMenu>

#include <array>
#include <span>

namespace harnvik {

namespace {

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

} // namespace

Program::Program()
    : guide_(std::make_unique<MainWindow>())
    , report_(new report::ReportActions(*guide_, guide_->board()))
    , meter_(new meter::MeterController(*guide_, guide_->board()))
    , recovery_(new RecoveryKeeper(*guide_, guide_->board()))
    , passingNote_(new PassingNote(*guide_)) {
    // The guide's context menu, top to bottom: About comes last.
    const std::array<QList<QAction*>, 3> contextMenu{
        report_->recordActions(),
        meter_->menuActions(),
        QList<QAction*>{report_->aboutAction()},
    };
    giveContextMenu(*guide_, contextMenu);
    QObject::connect(report_, &report::ReportActions::confirmed, passingNote_, &PassingNote::say);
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
