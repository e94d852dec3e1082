#include "report/report_actions.h"

#include "window/application.h"
#include "window/dialogs.h"
#include "window/main_window.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace harnvik::report {

namespace {

const QString pdfFilter = QStringLiteral("PDF report (*.pdf)");
const QString csvFilter = QStringLiteral("CSV table (*.csv)");

QString reportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

ReportActions::ReportActions(MainWindow& guide)
    : QObject(&guide)
    , guide_(guide) {
    struct Entry {
        const char* name;
        const char* text;
        QKeySequence keys;
        void (ReportActions::*slot)();
    };
    const Entry entries[] = {
        {"saveReportAction", "Save report…", QKeySequence(Qt::CTRL | Qt::Key_S), &ReportActions::saveReport},
        {"printAction", "Print…", QKeySequence(Qt::CTRL | Qt::Key_P), &ReportActions::printReport},
        {"clearAction", "Clear readings…", QKeySequence(Qt::CTRL | Qt::Key_N), &ReportActions::clearReadings},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(QString::fromUtf8(entry.text), &guide);
        action->setObjectName(QLatin1StringView(entry.name));
        action->setShortcut(entry.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, entry.slot);
        guide.addAction(action);
    }
    guide.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ReportActions::addAboutEntry() {
    auto* separator = new QAction(&guide_);
    separator->setSeparator(true);
    auto* about = new QAction(QStringLiteral("About Harnvik"), &guide_);
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &ReportActions::about);
    guide_.addActions({separator, about});
}

Report ReportActions::currentReport() const {
    return makeReport([this](const MeasurementPoint& point) { return guide_.fieldText(point); },
                      reference_.toStdU16String(),
                      QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
}

void ReportActions::saveReport() {
    QInputDialog askReference(&guide_);
    askReference.setWindowTitle(QStringLiteral("Save report"));
    askReference.setLabelText(QStringLiteral("Board or job reference (optional):"));
    askReference.setTextValue(reference_);
    if (execDialog(askReference) != QDialog::Accepted)
        return;
    reference_ = askReference.textValue().trimmed();

    QFileDialog dialog(
        &guide_, QStringLiteral("Save report"),
        QDir(reportFolder()).filePath(defaultReportName(reference_, QDateTime::currentDateTime())),
        pdfFilter + QStringLiteral(";;") + csvFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == csvFilter ? QStringLiteral("csv") : QStringLiteral("pdf"));
    });
    // Qt's own dialog opens with the folder view focused; the name is what one types first.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setFocus(Qt::OtherFocusReason);
            name->selectAll();
        }
    });
    if (execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const ReportTarget target =
        reportTarget(dialog.selectedFiles().constFirst(),
                     dialog.selectedNameFilter() == csvFilter ? ReportFormat::Csv : ReportFormat::Pdf);
    // The dialog asked about the name it returned; a suffix added here makes another name.
    if (target.path != dialog.selectedFiles().constFirst() && QFileInfo::exists(target.path) &&
        showMessage(&guide_, QMessageBox::Question, QStringLiteral("Save report"),
                    QStringLiteral("%1 already exists. Replace it?").arg(target.path),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString problem = writeReport(currentReport(), target);
    if (!problem.isEmpty())
        showMessage(&guide_, QMessageBox::Critical, QStringLiteral("Save report"), problem);
}

void ReportActions::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &guide_);
    if (execDialog(dialog) == QDialog::Accepted)
        paintReport(currentReport(), printer);
}

void ReportActions::clearReadings() {
    const int filled = guide_.filledFieldCount();
    if (filled > 0) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Clear readings"),
                             QStringLiteral("Clear all %1 readings?").arg(filled), QMessageBox::NoButton,
                             &guide_);
        question.setObjectName(QStringLiteral("clearQuestion"));
        QPushButton* clear = question.addButton(QStringLiteral("Clear"), QMessageBox::AcceptRole);
        question.addButton(QMessageBox::Cancel);
        question.setDefaultButton(clear);
        execDialog(question);
        if (question.clickedButton() != clear)
            return;
    }
    guide_.clearReadings();
    reference_.clear();
}

void ReportActions::about() {
    showMessage(
        &guide_, QMessageBox::Information, QStringLiteral("About Harnvik"),
        QStringLiteral("<p><b>Harnvik %1</b></p>"
                       "<p>Fault-finding guide for the audio section of a game console's main board.</p>"
                       "<p>Released under the MIT licence.</p>"
                       "<p>Built with Qt %2, running on Qt %3.</p>")
            .arg(QLatin1StringView(applicationVersion), QLatin1StringView(QT_VERSION_STR),
                 QLatin1StringView(qVersion())));
}

} // namespace harnvik::report

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_report_actions.cpp"
