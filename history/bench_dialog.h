#pragma once

#include "history/history_keeper.h"

#include <QDialog>

class QAction;
class QLineEdit;

namespace harnvik {

class Guide;

// Who measures: the bench, the technician and the shop, as the history keeps them with each visit.
class BenchDialog : public QDialog {
    Q_OBJECT
public:
    BenchDialog(const BenchIdentity& identity, QWidget* parent);

    BenchIdentity identity() const;

private:
    QLineEdit* bench_;
    QLineEdit* technician_;
    QLineEdit* shop_;
};

// Who measures as remembered in the settings.
BenchIdentity rememberedIdentity();

// The context menu's entry that asks who measures: remembered, and kept with the visit under way and
// every visit after it.
QAction* makeBenchAction(Guide& guide, HistoryKeeper& keeper);

} // namespace harnvik
