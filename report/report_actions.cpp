/*
 * Builds the guide's record of a repair as Qt actions: Save report, Open report, Print and Clear
 * readings become window shortcuts added to the guide, and About stays apart for the context menu.
 * Save and Print take a Report made from the board's model at the moment of the call and hand it
 * to writeReport or paintReport. Open reads and checks the whole file first, asks before replacing
 * filled fields, and then puts the board back. A success emits confirmed with a file or printer
 * name and the time, and a failure of Save, Print or Open shows a critical message instead.
 */
#include "report/report_actions.h"

#include "core/board.h"
#include "core/dialogs.h"
#include "core/guide.h"
#include "core/isolated.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "core/version.h"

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
#include <QTime>
#include <QTimer>

#include <utility>

namespace harnvik::report {

namespace {

// These texts are compared for equality with what the save dialog reports as its chosen filter, to
// pick the format and the suffix, so they must stay exactly as passed to the dialog.
const QString pdfFilter = QStringLiteral("PDF report (*.pdf)");
const QString csvFilter = QStringLiteral("CSV table (*.csv)");

// Qt's own dialog opens with the folder view focused; the name is what one types first.
void focusTheName(QFileDialog& dialog) {
    // A zero timer runs only once the dialog's own loop has started and set its focus. The dialog
    // is the context object, so the lambda is dropped with it. Without a child of that name, as in
    // a native dialog, nothing changes.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setFocus(Qt::OtherFocusReason);
            name->selectAll();
        }
    });
}

// The documents folder when the platform names one that exists; otherwise the home folder.
QString reportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

// The time a confirmation names, as a clock at the bench shows it.
QString timeOfDay() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

QString fileNameOf(const QString& path) {
    return isolated(QFileInfo(path).fileName());
}

} // namespace

ReportActions::ReportActions(Guide& guide, Board& board)
    : QObject(&guide)
    , guide_(guide)
    , board_(board)
    , aboutAction_(new QAction(QStringLiteral("About Harnvik"), this)) {
    // One row per record action: its object name, its menu text, its shortcut and the member it
    // triggers. The array's order is the order of recordActions.
    struct Entry {
        const char* name;
        const char* text;
        QKeySequence keys;
        void (ReportActions::*slot)();
    };
    const Entry entries[] = {
        {"saveReportAction", "Save report…", QKeySequence(Qt::CTRL | Qt::Key_S), &ReportActions::saveReport},
        {"openReportAction", "Open report…", QKeySequence(Qt::CTRL | Qt::Key_O), &ReportActions::openReport},
        {"printAction", "Print…", QKeySequence(Qt::CTRL | Qt::Key_P), &ReportActions::printReport},
        {"clearAction", "Clear readings…", QKeySequence(Qt::CTRL | Qt::Key_N), &ReportActions::clearReadings},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(fromUtf8(entry.text), this);
        action->setObjectName(latin1(entry.name));
        action->setShortcut(entry.keys);
        // Added to the guide, the shortcut fires while the guide's window is active, not in other
        // windows.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, entry.slot);
        guide.addAction(action);
        recordActions_ += action;
    }
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));
    connect(aboutAction_, &QAction::triggered, this, &ReportActions::about);
}

Report ReportActions::currentReport() const {
    // Each reading's time gets the local offset at its own instant, so a reading taken before a
    // daylight-saving change keeps the offset it had then.
    return makeReport(board_.model(), QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(),
                      [](std::int64_t atMs) { return QDateTime::fromMSecsSinceEpoch(atMs).offsetFromUtc(); });
}

QString ReportActions::reference() const {
    return exactly(board_.model().reference());
}

void ReportActions::saveReport() {
    QInputDialog askReference(guide_.dialogParent());
    askReference.setWindowTitle(QStringLiteral("Save report"));
    askReference.setLabelText(QStringLiteral("Board or job reference (optional):"));
    askReference.setTextValue(reference());
    // The dialog's first line edit is held to longestReference characters, so the reference asked
    // for can never exceed what the board keeps.
    if (auto* line = askReference.findChild<QLineEdit*>())
        line->setMaxLength(static_cast<int>(longestReference));
    if (execDialog(askReference) != QDialog::Accepted)
        return;
    // The trimmed reference goes to the board here, so it stays even when the file dialog that
    // follows is cancelled.
    board_.setReference(askReference.textValue().trimmed().toStdU16String());

    QFileDialog dialog(
        guide_.dialogParent(), QStringLiteral("Save report"),
        QDir(reportFolder()).filePath(defaultReportName(this->reference(), QDateTime::currentDateTime())),
        pdfFilter + QStringLiteral(";;") + csvFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // Switching the filter switches the default suffix, so a name typed without one gets ".csv" or
    // ".pdf" to match the format written.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == csvFilter ? QStringLiteral("csv") : QStringLiteral("pdf"));
    });
    focusTheName(dialog);
    // A cancelled dialog, or one returning no file, writes nothing.
    if (execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const ReportTarget target =
        reportTarget(dialog.selectedFiles().constFirst(),
                     dialog.selectedNameFilter() == csvFilter ? ReportFormat::Csv : ReportFormat::Pdf);
    // The dialog asked about the name it returned; a suffix added here makes another name.
    if (target.path != dialog.selectedFiles().constFirst() && QFileInfo::exists(target.path) &&
        showMessage(guide_.dialogParent(), QMessageBox::Question, QStringLiteral("Save report"),
                    QStringLiteral("%1 already exists. Replace it?").arg(isolated(target.path)),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // A failed write shows its reason and emits no confirmation.
    const QString problem = save(target);
    if (!problem.isEmpty()) {
        showMessage(guide_.dialogParent(), QMessageBox::Critical, QStringLiteral("Save report"), problem);
        return;
    }
    emit confirmed(QStringLiteral("Saved %1 at %2.").arg(fileNameOf(target.path), timeOfDay()));
}

// Only a successful write marks the board saved, which is what mayReplaceReadings counts unsaved
// readings against. Printing to a file calls writeReport directly and so leaves the board's saved
// state as it was.
QString ReportActions::save(const ReportTarget& target) {
    QString problem = writeReport(currentReport(), target);
    if (problem.isEmpty())
        board_.markSaved();
    return problem;
}

void ReportActions::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    // The print job and a print to a file take the name Save offers. A file name set on the printer
    // would select printing to a file first; the dialog's own field is given the folder Save offers
    // instead, so that the default printer stays selected.
    const QString name = defaultReportName(reference(), QDateTime::currentDateTime());
    printer.setDocName(name);
    QPrintDialog dialog(&printer, guide_.dialogParent());
    // Without a child of that name, as in a native print dialog, the field is left as the dialog
    // fills it.
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(QDir(reportFolder()).filePath(name));
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    // Printed to a file, the report is saved as a PDF is: whole, or not at all and said why.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    QString problem;
    if (toFile)
        problem = writeReport(currentReport(), {printer.outputFileName(), ReportFormat::Pdf});
    else if (!paintReport(currentReport(), printer))
        problem =
            QStringLiteral("The report could not be printed on %1.").arg(isolated(printer.printerName()));
    if (!problem.isEmpty()) {
        showMessage(guide_.dialogParent(), QMessageBox::Critical, QStringLiteral("Print"), problem);
        return;
    }
    emit confirmed(
        toFile ? QStringLiteral("Printed to the file %1 at %2.")
                     .arg(fileNameOf(printer.outputFileName()), timeOfDay())
               : QStringLiteral("Printed on %1 at %2.").arg(isolated(printer.printerName()), timeOfDay()));
}

bool ReportActions::mayReplaceReadings(const QString& title, const QString& verb, const QString& action) {
    // With no filled field there is nothing to lose, so no question is asked.
    const int filled = board_.model().filledCount();
    if (filled == 0)
        return true;
    const int unsaved = board_.model().unsavedCount();
    // With action "Clear", 12 filled and 3 unsaved, this reads "Clear all 12 readings? 3 of them
    // are not in a saved report."
    QString text = QStringLiteral("%1 all %2 readings?").arg(action).arg(filled);
    if (unsaved > 0)
        text += unsaved == 1 ? QStringLiteral(" 1 of them is not in a saved report.")
                             : QStringLiteral(" %1 of them are not in a saved report.").arg(unsaved);
    QMessageBox question(QMessageBox::Question, title, text, QMessageBox::NoButton, guide_.dialogParent());
    question.setObjectName(QStringLiteral("clearQuestion"));
    QPushButton* proceed = question.addButton(verb, QMessageBox::AcceptRole);
    QPushButton* cancel = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(unsaved > 0 ? cancel : proceed);
    // The result code is not used: only a click on the proceed button counts, so Cancel, Escape or
    // closing the box all return false.
    execDialog(question);
    return question.clickedButton() == proceed;
}

void ReportActions::clearReadings() {
    if (mayReplaceReadings(QStringLiteral("Clear readings"), QStringLiteral("Clear"),
                           QStringLiteral("Clear")))
        board_.clear();
}

void ReportActions::openReport() {
    // Only the CSV form can be read back; "All files" lets a file with another suffix be chosen
    // and then judged by its content.
    QFileDialog dialog(guide_.dialogParent(), QStringLiteral("Open report"), reportFolder(),
                       csvFilter + QStringLiteral(";;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    focusTheName(dialog);
    if (execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The question comes once there is a report to put in the fields' place, never for a file refused.
    const ReadReport read = readReportFile(path);
    // A refused file leaves every field as it was and is reported before any question about
    // replacing readings.
    if (!read.board) {
        showMessage(guide_.dialogParent(), QMessageBox::Critical, QStringLiteral("Open report"),
                    read.problem);
        return;
    }
    if (!mayReplaceReadings(QStringLiteral("Open report"), QStringLiteral("Open"), QStringLiteral("Replace")))
        return;
    putBack(*read.board);
    // Counted after putBack, so the number is what the board holds from the file: 1 gives "1
    // reading", 7 gives "7 readings".
    const int readings = board_.model().filledCount();
    emit confirmed(
        QStringLiteral("Opened %1 (%2) at %3.")
            .arg(fileNameOf(path),
                 readings == 1 ? QStringLiteral("1 reading") : QStringLiteral("%1 readings").arg(readings),
                 timeOfDay()));
}

// The same reading and putting back as Open report, without the file dialog, the question or the
// confirmation; the caller gets the reason as text and shows it as it chooses.
QString ReportActions::openReportFile(const QString& path) {
    const ReadReport read = readReportFile(path);
    if (!read.board)
        return read.problem;
    putBack(*read.board);
    return {};
}

ReportActions::ReadReport ReportActions::readReportFile(const QString& path) const {
    // Nothing but a regular file is opened: a named pipe would hold the window until a writer came.
    const FileRead file = readRegularFile(path, static_cast<qint64>(largestReportBytes));
    if (!file.bytes)
        return {{}, QStringLiteral("%1 cannot be opened as a report: %2.").arg(isolated(path), file.problem)};
    const QByteArray& bytes = *file.bytes;
    // The CSV reader judges the bytes as a report; its reason, in UTF-8, is wrapped with the path
    // the same way as a file that could not be opened.
    CsvReadBack read =
        readReportCsv(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.board)
        return {
            {},
            QStringLiteral("%1 is not a Harnvik report: %2.").arg(isolated(path), fromUtf8(read.problem))};
    return {std::move(read.board), {}};
}

void ReportActions::putBack(const SavedBoard& board) {
    board_.open(board);
    // When every pin is measured there is none to select, and the current selection stays.
    if (const MeasurementPoint* carryOn = board_.model().firstNotMeasured())
        guide_.selectPin(*carryOn);
}

void ReportActions::about() {
    // The version built against and the version running are both given, since the Qt library
    // loaded at run time can differ from the one compiled against.
    showMessage(
        guide_.dialogParent(), QMessageBox::Information, QStringLiteral("About Harnvik"),
        QStringLiteral("<p><b>Harnvik %1</b></p>"
                       "<p>Fault-finding guide for the audio section of a game console's main board.</p>"
                       "<p>Released under the MIT licence.</p>"
                       "<p>Built with Qt %2, running on Qt %3.</p>")
            .arg(latin1(version), latin1(QT_VERSION_STR), latin1(qVersion())));
}

} // namespace harnvik::report

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_report_actions.cpp"
