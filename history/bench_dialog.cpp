/*
 * Asks who measures and keeps the answer. BenchDialog shows three length-limited fields filled
 * from a BenchIdentity and gives them back trimmed. makeBenchAction opens the dialog, filled from
 * the settings. On OK it writes each name to the settings, then passes the keeper what the
 * settings now hold. Cancel changes nothing.
 */
#include "history/bench_dialog.h"

#include "core/dialogs.h"
#include "core/guide.h"
#include "core/settings.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace harnvik {

namespace {

// A name as long as anyone's; the history keeps it with every visit.
constexpr int longestName = 200;

QLineEdit* nameField(const QString& objectName, const QString& text, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    // Caps typing at longestName characters, so no longer name reaches the settings or the
    // history.
    field->setMaxLength(longestName);
    return field;
}

} // namespace

BenchDialog::BenchDialog(const BenchIdentity& identity, QWidget* parent)
    : QDialog(parent)
    , bench_(nameField(QStringLiteral("bench"), identity.bench, this))
    , technician_(nameField(QStringLiteral("technician"), identity.technician, this))
    , shop_(nameField(QStringLiteral("shop"), identity.shop, this)) {
    setObjectName(QStringLiteral("benchDialog"));
    setWindowTitle(QStringLiteral("Bench and technician"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Bench:"), bench_);
    form->addRow(QStringLiteral("&Technician:"), technician_);
    form->addRow(QStringLiteral("&Shop:"), shop_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

BenchIdentity BenchDialog::identity() const {
    // Surrounding spaces are dropped: " Bench 4 " is kept as "Bench 4".
    return {bench_->text().trimmed(), technician_->text().trimmed(), shop_->text().trimmed()};
}

BenchIdentity rememberedIdentity() {
    return {Settings::bench(), Settings::technician(), Settings::shop()};
}

QAction* makeBenchAction(Guide& guide, HistoryKeeper& keeper) {
    // The action is a child of the keeper, and the connection uses the keeper as context, so both
    // end with it. `guide` is captured by reference and must outlive the action.
    auto* action = new QAction(QStringLiteral("Bench and technician\u2026"), &keeper);
    action->setObjectName(QStringLiteral("benchAction"));
    QObject::connect(action, &QAction::triggered, &keeper, [&guide, &keeper] {
        // A new dialog is made on each trigger, always filled from the settings rather than from
        // the keeper's current identity.
        BenchDialog dialog(rememberedIdentity(), guide.dialogParent());
        if (execDialog(dialog) != QDialog::Accepted)
            return;
        const BenchIdentity identity = dialog.identity();
        Settings::setBench(identity.bench);
        Settings::setTechnician(identity.technician);
        Settings::setShop(identity.shop);
        // Reads the names back from the settings, so the keeper gets exactly what the settings
        // kept.
        keeper.setIdentity(rememberedIdentity());
    });
    return action;
}

} // namespace harnvik
