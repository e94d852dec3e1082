// Save, Print and Open through their dialogs as a technician goes through them: what is confirmed
// in the passing note, when Open asks, where the work carries on, which folder is offered.
#include "core/dialogs.h"
#include "report/report_actions.h"
#include "report/report_document.h"
#include "tests/support/condition_wait.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/passing_note.h"
#include "window/program.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using namespace harnvik;
using namespace harnvik::report;

namespace {

// Wraps the name in U+2068 and U+2069, the Unicode first-strong and pop-directional isolates.
// Every expected line puts these around a file or printer name, so a name in right-to-left text
// cannot reorder the words around it.
QString isolatedName(const QString& name) {
    return QChar(0x2068) + name + QChar(0x2069);
}

// The line said, with the time of day at the end taken out when it is one of the minutes the
// action ran in: "Saved ⁨a.pdf⁩ at 10:42." and 10:42 gives "Saved ⁨a.pdf⁩ at …".
QString withoutTheTime(const QString& line, const QTime& before, const QTime& after) {
    // The pattern is anchored to the end of the line, so only a trailing " at HH:MM." is matched.
    // Because it is static, it is compiled once for all calls.
    static const QRegularExpression time(QStringLiteral(" at (\\d\\d:\\d\\d)\\.$"));
    const QRegularExpressionMatch match = time.match(line);
    if (!match.hasMatch())
        return line;
    // Group 1 is the time alone, two digits, a colon and two digits, such as "10:42".
    const QString said = match.captured(1);
    // The line is returned unchanged when the time matches neither bound, so a wrong clock time
    // still fails the comparison. Two bounds cover an action that crosses a minute: with before
    // 10:41:59 and after 10:42:00, both "10:41" and "10:42" are accepted.
    if (said != before.toString(QStringLiteral("HH:mm")) && said != after.toString(QStringLiteral("HH:mm")))
        return line;
    // capturedStart() is where " at" begins. Keeping what comes before it and adding " at …."
    // gives the same form as the expected lines in the data tables.
    return line.left(match.capturedStart()) + QStringLiteral(" at \u2026.");
}

// The file dialog's name field: what is offered, and where a name is typed.
QLineEdit* fileNameOf(QDialog& dialog) {
    // Finds the dialog's line edit by the object name "fileNameEdit". This returns null when the
    // dialog has no child of that name.
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

} // namespace

// QTest runs each private slot as a test function. init() runs before each one and cleanup() after
// it, and each _data() slot supplies the rows for the slot of the same name.
class ConfirmationTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    ReportActions* actions = nullptr;
    // One temporary folder serves every test function and row. A report saved under a name used
    // before overwrites the earlier file.
    QTemporaryDir folder;
    // The dialogs met, in order: "file", "question: <its text>", "refused", "reference", "print".
    QStringList met;

    // Gives the full path of a name inside the temporary folder, so every file the tests write
    // stays there.
    QString path(const QString& name) const { return folder.filePath(name); }
    // The note belongs to the program, which cleanup() resets, so this reference is valid only
    // within one test function.
    PassingNote& note() const { return program->passingNote(); }
    // Gives the field name of the selected point, such as "IC503_1", or an empty string when no
    // point is selected.
    QString selectedPin() const {
        const MeasurementPoint* selected = guide->board().model().selected();
        return selected != nullptr ? latin1(selected->field()) : QString();
    }

    // Answers the next dialog by what it is: the file dialog with `file` (Cancel when empty), the
    // question to replace the readings with Open or Cancel, a refusal with OK.
    void answerTheNextDialog(const QString& file, bool replace = true) {
        // Queues one answer for the next dialog that opens. The tests queue one answer for each
        // dialog they expect, in the order they expect them.
        answerNextDialog([this, file, replace](QDialog& dialog) {
            if (qobject_cast<QFileDialog*>(&dialog) != nullptr) {
                met << QStringLiteral("file");
                // An empty name stands for no file chosen, and rejecting the dialog is the same as
                // pressing Cancel.
                if (file.isEmpty()) {
                    dialog.reject();
                    return;
                }
                // The full path is typed and Return is pressed, as a technician would. The dialog
                // then accepts the name through its own handling instead of having a result forced
                // on it.
                fileNameOf(dialog)->setText(file);
                QTest::keyClick(fileNameOf(dialog), Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                // Any box that is not a question is taken as the action's refusal. It is recorded
                // as "refused" and dismissed with OK.
                if (box->icon() != QMessageBox::Question) {
                    met << QStringLiteral("refused");
                    box->accept();
                    return;
                }
                // The question's full text is recorded, so the data rows can compare its exact
                // wording and its counts.
                met << QStringLiteral("question: ") + box->text();
                // Clicks the button whose text is exactly "Open" or "Cancel". If no button has
                // that text, nothing is clicked.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == (replace ? QStringLiteral("Open") : QStringLiteral("Cancel")))
                        button->click();
            } else {
                // Any other dialog is recorded in met so the test can see it, and rejected so the
                // action does not wait on it.
                met << QStringLiteral("unexpected");
                dialog.reject();
            }
        });
    }

    // A report saved as CSV of readings on these fields ("IC503_1=3.6"), with the reference SN 4711;
    // the board is then cleared.
    QString savedReport(const QString& name, const QStringList& readings) {
        // Clearing first makes the file hold only these readings, whatever the test had typed
        // before.
        guide->board().clear();
        for (const QString& reading : readings) {
            // Each reading splits at '=' into a field name and its text. For example, "IC503_2=x"
            // puts "x" in IC503_2; a text that is not a number is saved as typed.
            const QStringList parts = reading.split(u'=');
            field(parts[0].toLatin1().toStdString())->setText(parts[1]);
        }
        guide->board().setReference(u"SN 4711");
        QString file = path(name);
        // save() returns an empty string on success and the words of the failure otherwise. On
        // failure the caller gets an empty path, and each caller checks it with isEmpty().
        if (actions->save({file, ReportFormat::Csv}) != QString())
            return {};
        // Clearing after the save leaves no field holding text. Open then asks no replace question
        // unless the test types something first.
        guide->board().clear();
        return file;
    }

private slots:
    void initTestCase() {
        // Test mode points QStandardPaths at test locations, so the tests never use the real
        // documents folder or settings.
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
        QVERIFY(folder.isValid());
    }

    void init() {
        // A fresh program starts for each test function and is reset in cleanup(), so no reading,
        // note or queued answer carries over.
        QVERIFY(startProgram());
        // A start with no readings says where everything is: gone, so that a note seen is the action's.
        QVERIFY(note().isVisible());
        note().hide();
        // Points into the program, so it is valid only until cleanup() resets the program. init()
        // sets it again for every test.
        actions = &program->report();
        // Cleared so each test compares only the dialogs that its own action opened.
        met.clear();
    }

    void cleanup() { program.reset(); }

    // Each success is said in the passing note with the file's or the printer's name and the time.
    void everySaveAndOpenIsConfirmed_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("line");
        // The second column is typed into the file dialog. The third is the expected note, with
        // its time replaced by the ellipsis that withoutTheTime() puts there.
        QTest::newRow("save, PDF") << "save"
                                   << "SN 4711 board.pdf"
                                   << "Saved " + isolatedName("SN 4711 board.pdf") + " at \u2026.";
        QTest::newRow("save, CSV") << "save"
                                   << "board.csv"
                                   << "Saved " + isolatedName("board.csv") + " at \u2026.";
        // A name without a suffix is written as board.pdf, and the note names that file, not the
        // name as typed.
        QTest::newRow("save, the suffix added") << "save"
                                                << "board"
                                                << "Saved " + isolatedName("board.pdf") + " at \u2026.";
        QTest::newRow("print to a file")
            << "print"
            << "printed.pdf"
            << "Printed to the file " + isolatedName("printed.pdf") + " at \u2026.";
        // The count is of readings in the file, and the noun agrees with it: two give "(2
        // readings)" and one gives "(1 reading)". The "x" reading in opened.csv is counted too.
        QTest::newRow("open") << "open"
                              << "opened.csv"
                              << "Opened " + isolatedName("opened.csv") + " (2 readings) at \u2026.";
        QTest::newRow("open, one reading") << "open"
                                           << "one.csv"
                                           << "Opened " + isolatedName("one.csv") + " (1 reading) at \u2026.";
    }

    void everySaveAndOpenIsConfirmed() {
        QFETCH(QString, action);
        QFETCH(QString, typedName);
        QFETCH(QString, line);
        QKeySequence keys;
        if (action == QStringLiteral("open")) {
            const QStringList readings =
                typedName == QStringLiteral("one.csv")
                    ? QStringList{QStringLiteral("IC503_1=3.6")}
                    : QStringList{QStringLiteral("IC503_1=3.6"), QStringLiteral("IC503_2=x")};
            // The report is saved and the board cleared first, so the file dialog is the only
            // dialog Open shows.
            QVERIFY(!savedReport(typedName, readings).isEmpty());
            answerTheNextDialog(path(typedName));
            keys = QKeySequence(Qt::CTRL | Qt::Key_O);
        } else if (action == QStringLiteral("save")) {
            field("IC503_1")->setText(QStringLiteral("3.6"));
            // Save's first dialog is accepted with Return. The file dialog that follows takes the
            // path.
            answerNextDialog([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
            answerTheNextDialog(path(typedName));
            keys = QKeySequence(Qt::CTRL | Qt::Key_S);
        } else {
            field("IC503_1")->setText(QStringLiteral("3.6"));
            // The print dialog's "filename" field is set to the path and the dialog is accepted,
            // so the print goes to that file.
            answerNextDialog([this, typedName](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(path(typedName));
                dialog.accept();
            });
            keys = QKeySequence(Qt::CTRL | Qt::Key_P);
        }
        // The note was hidden in init(), so it can only become visible again through the action
        // below.
        QVERIFY(!note().isVisible());
        // keySequence returns only after the queued answers have closed the modal dialogs. before
        // and after therefore bracket the whole action and the minute the note states.
        const QTime before = QTime::currentTime();
        QTest::keySequence(guide, keys);
        const QTime after = QTime::currentTime();
        // A refusal would mean the action failed, even if some note line happened to match.
        QVERIFY(!met.contains(QStringLiteral("refused")));
        QCOMPARE(withoutTheTime(note().line(), before, after), line);
        QVERIFY(note().isVisible());
        // Follows the suffix rule of the "save, the suffix added" row, where "board" is written as
        // "board.pdf". Print and Open use the name as typed.
        const QString written =
            action == QStringLiteral("save") && !typedName.contains(u'.') ? typedName + ".pdf" : typedName;
        // A size above zero shows that the file was actually written, not just named in the note.
        QVERIFY(QFileInfo(path(written)).size() > 0);
    }

    // A failure is said in its message box as before, and nothing is confirmed.
    void aFailureIsNotConfirmed_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << "save";
        QTest::newRow("print to a file") << "print";
        QTest::newRow("open") << "open";
    }

    void aFailureIsNotConfirmed() {
        QFETCH(QString, action);
        // A folder under /proc that does not exist, so on Linux writing there fails whatever the
        // user's rights.
        const QString nowhere = QStringLiteral("/proc/harnvik-nowhere/report.pdf");
        // The line shown at start-up was hidden but is still held. After a failure it must be the
        // same.
        const QString saidAtTheStart = note().line();
        field("IC503_1")->setText(QStringLiteral("3.6"));
        if (action == QStringLiteral("save")) {
            // Three answers are queued for save: Save's first dialog, the file dialog with the
            // unwritable path, then the refusal box. The refusal box is handled by the third
            // answer, which records "refused" and presses OK.
            answerNextDialog([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
            answerTheNextDialog(nowhere);
            answerTheNextDialog({});
            QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_S));
        } else if (action == QStringLiteral("print")) {
            answerNextDialog([&nowhere](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(nowhere);
                dialog.accept();
            });
            // As for save, the second answer handles the refusal box that follows the failed print
            // to file.
            answerTheNextDialog({});
            QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_P));
        } else {
            const QString notAReport = path(QStringLiteral("not-a-report.csv"));
            QFile file(notAReport);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One line of two columns with the proper line end is a CSV but not a report, so Open
            // reads it and refuses it.
            file.write("a,b\r\n");
            file.close();
            answerTheNextDialog(notAReport);
            answerTheNextDialog({});
            QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_O));
        }
        // met must end in "refused", which shows the box came after the file was chosen. On
        // failure, the whole list is printed, separated by '|'.
        QVERIFY2(met.endsWith(QStringLiteral("refused")), qPrintable(met.join(u'|')));
        QVERIFY(!note().isVisible());
        QCOMPARE(note().line(), saidAtTheStart); // nothing more said
        // The reading typed before is still there, so a failed save, print or open changes no
        // field.
        QCOMPARE(field("IC503_1")->text(), QStringLiteral("3.6"));
    }

    // Open asks to replace the readings only once the chosen file is read as a report, and only
    // when fields hold text; Cancel, a refused file or no file chosen leave every field as it was.
    void openAsksOnceTheFileIsRead_data() {
        QTest::addColumn<bool>("fieldsHoldText");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("opened");
        // The 2 in the question are IC506_1 and IC506_2. Both were typed after the save, so
        // neither is in a saved report.
        const QString question =
            QStringLiteral("question: Replace all 2 readings? 2 of them are not in a saved report.");
        // Columns: whether fields hold text before Open, the file chosen, Open or Cancel, the
        // dialogs expected in order, and whether the file's readings end up in the fields.
        QTest::newRow("fields empty: no question")
            << false << "board.csv" << true << QStringList{"file"} << true;
        QTest::newRow("fields hold text: the question after the file, Open")
            << true << "board.csv" << true << QStringList{"file", question} << true;
        QTest::newRow("fields hold text: Cancel")
            << true << "board.csv" << false << QStringList{"file", question} << false;
        // A file that cannot be read as a report is refused before any question, so the technician
        // is never asked about readings the file cannot replace.
        QTest::newRow("a refused file: no question")
            << true << "refused.csv" << true << QStringList{"file", "refused"} << false;
        QTest::newRow("no file chosen: no question") << true << "" << true << QStringList{"file"} << false;
    }

    void openAsksOnceTheFileIsRead() {
        QFETCH(bool, fieldsHoldText);
        QFETCH(QString, chosen);
        QFETCH(bool, replace);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, opened);
        // board.csv holds IC503_1 and IC503_2 with the reference SN 4711. savedReport clears the
        // board afterwards.
        QVERIFY(!savedReport(QStringLiteral("board.csv"), {"IC503_1=3.6", "IC503_2=3.7"}).isEmpty());
        QFile refused(path(QStringLiteral("refused.csv")));
        QVERIFY(refused.open(QIODevice::WriteOnly));
        // The line end is right but the header is not a report's, so the file is read and then
        // refused.
        refused.write("component,pin\r\n");
        refused.close();
        if (fieldsHoldText) {
            field("IC506_1")->setText(QStringLiteral("1.2"));
            field("IC506_2")->setText(QStringLiteral("ohne"));
            // The reference is set as well. Cancel must keep "SN 9", and Open must replace it with
            // "SN 4711".
            guide->board().setReference(u"SN 9");
        }
        // One answer is queued for each dialog expected. Every answer is the same handler, which
        // acts by the dialog's type, so the order in met comes from the action itself.
        for (qsizetype i = 0; i < dialogs.size(); ++i)
            answerTheNextDialog(chosen.isEmpty() ? QString() : path(chosen), replace);
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(met, dialogs);
        // After Open, the file's readings replace every field, and the IC506 fields become empty.
        // After Cancel, a refusal or no file, the fields stay as set up. For example, fields
        // holding text with Cancel leave IC503_1 empty, IC506_1 at "1.2" and the reference at "SN
        // 9".
        QCOMPARE(field("IC503_1")->text(), opened ? QStringLiteral("3.6") : QString());
        QCOMPARE(field("IC506_1")->text(), fieldsHoldText && !opened ? QStringLiteral("1.2") : QString());
        QCOMPARE(field("IC506_2")->text(), fieldsHoldText && !opened ? QStringLiteral("ohne") : QString());
        QCOMPARE(actions->reference(),
                 opened ? QStringLiteral("SN 4711") : (fieldsHoldText ? QStringLiteral("SN 9") : QString()));
        // The note shows only after a successful open, with its confirmation line.
        QCOMPARE(note().isVisible(), opened);
    }

    // After Open the first pin not measured in tab order is selected, as a click would select it;
    // with every pin measured the selection stays where it was.
    void openCarriesOnAtTheFirstPinNotMeasured_data() {
        QTest::addColumn<QStringList>("readings");
        QTest::addColumn<QString>("carryOn");
        // Each row gives the readings saved and the pin expected to be selected after Open.
        QTest::newRow("the first two measured") << QStringList{"IC503_1=3.6", "IC503_2=3.7"} << "IC503_3";
        // "0" and "x" count as measured, because any text fills a pin. IC503_2 is the first gap.
        QTest::newRow("a gap after the first")
            << QStringList{"IC503_1=3.6", "IC503_3=0", "IC503_4=x"} << "IC503_2";
        QTest::newRow("none measured") << QStringList{} << "IC503_1";
        QStringList all;
        // Every point gets "=1", so after Open no pin is left unmeasured.
        for (const MeasurementPoint& point : measurementPoints)
            all << latin1(point.field()) + QStringLiteral("=1");
        // With every pin measured, the selection stays on IC521_4, which the test selects before
        // Open.
        QTest::newRow("every pin measured: the selection stays") << all << "IC521_4";
        // Removing IC302_3's reading makes it the only pin not measured, whatever its place in tab
        // order.
        all.removeOne(QStringLiteral("IC302_3=1"));
        QTest::newRow("the last left") << all << "IC302_3";
    }

    void openCarriesOnAtTheFirstPinNotMeasured() {
        QFETCH(QStringList, readings);
        QFETCH(QString, carryOn);
        QVERIFY(!savedReport(QStringLiteral("board.csv"), readings).isEmpty());
        // A pin is selected before Open so the rows can tell a selection that stays from one that
        // Open moves.
        guide->selectPin(measurementPoints[11]);
        QCOMPARE(selectedPin(), QStringLiteral("IC521_4"));
        answerTheNextDialog(path(QStringLiteral("board.csv")));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(met, QStringList{QStringLiteral("file")});
        // The number of filled fields equals the number of readings written, so every reading came
        // back.
        QCOMPARE(guide->filledFieldCount(), readings.size());
        QCOMPARE(selectedPin(), carryOn);
        // Focus can move after keySequence returns. It is polled until the expected field has it
        // or the fixture's wait runs out.
        QTRY_COMPARE_WITH_TIMEOUT(guide->focusWidget(), field(carryOn.toLatin1().toStdString()),
                                  testing::conditionWaitMs);
    }

    // Save, Open and Print to a file offer the documents folder when it exists, and home otherwise;
    // Print offers the name Save offers, as the print job's name too, and keeps the default printer.
    void theDocumentsFolderIsOffered_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("documentsExists");
        // Six rows in all: each action with a documents folder and without one.
        for (const char* action : {"save", "open", "print"}) {
            QTest::addRow("%s, documents folder", action) << action << true;
            QTest::addRow("%s, no documents folder", action) << action << false;
        }
    }

    void theDocumentsFolderIsOffered() {
        QFETCH(QString, action);
        QFETCH(bool, documentsExists);
        // A fresh home for each row, so a Documents folder made by one row cannot be seen by the
        // next.
        QTemporaryDir home;
        const QByteArray homeBefore = qgetenv("HOME");
        // The guard puts HOME back whenever the function returns. That includes the early returns
        // that QCOMPARE and QVERIFY make on failure.
        const auto restoreHome = qScopeGuard([&homeBefore] { qputenv("HOME", homeBefore); });
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString documents = home.filePath(QStringLiteral("Documents"));
        // Checks that with HOME moved, the documents location follows it, so the rows test the
        // folder they create.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);
        if (documentsExists)
            QVERIFY(QDir().mkpath(documents));
        const QString expected = documentsExists ? documents : home.path();
        guide->board().setReference(u"SN 7");
        QString offeredFolder;
        QString offeredName;
        QString jobName;
        // "not asked" shows whether the print dialog appeared at all, because only the print
        // branch overwrites it.
        QString printToFile = QStringLiteral("not asked");
        if (action == QStringLiteral("save"))
            answerNextDialog([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        // Records what the dialog offers and then rejects it, so nothing is saved, opened or
        // printed.
        answerNextDialog([&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                offeredFolder = files->directory().absolutePath();
                offeredName = fileNameOf(dialog)->text();
            } else if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
                // The print dialog offers a full path in its "filename" field. Its folder and file
                // name are split apart so they compare like the file dialog's.
                const QFileInfo offered(dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->text());
                offeredFolder = offered.absolutePath();
                offeredName = offered.fileName();
                jobName = print->printer()->docName();
                printToFile = print->printer()->outputFileName();
            }
            dialog.reject();
        });
        // The name Save would offer for the same reference at about the same moment. Only its
        // length is compared with what was offered.
        const QString nameNow = defaultReportName(QStringLiteral("SN 7"), QDateTime::currentDateTime());
        QTest::keySequence(guide, action == QStringLiteral("save")   ? QKeySequence(Qt::CTRL | Qt::Key_S)
                                  : action == QStringLiteral("open") ? QKeySequence(Qt::CTRL | Qt::Key_O)
                                                                     : QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(offeredFolder, expected);
        // Open offers no file name, so only its folder is checked.
        if (action == QStringLiteral("open"))
            return;
        // The reference "SN 7" appears in the name as "SN_7", with its blank replaced.
        QVERIFY2(offeredName.startsWith(QStringLiteral("harnvik-report-SN_7-")) &&
                     offeredName.endsWith(QStringLiteral(".pdf")),
                 qPrintable(offeredName));
        QCOMPARE(offeredName.size(), nameNow.size());
        if (action == QStringLiteral("print")) {
            QCOMPARE(jobName, offeredName);
            // An output file name set on the printer beforehand would make a print go to a file
            // without the technician choosing it.
            QCOMPARE(printToFile, QString()); // not chosen before the technician chooses it
        }
    }
};

// QTEST_MAIN provides main(), which creates the application and runs every private slot of
// ConfirmationTest.
QTEST_MAIN(ConfirmationTest)
#include "confirmation_test.moc"
