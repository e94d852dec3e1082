/*
 * Tests for the report: writing it as CSV and PDF, printing it, choosing where it goes, naming it
 * by default, and the Ctrl+S and Ctrl+N dialogs around it. Before each test, init starts a fresh
 * program from the fixture and fills eleven readings. Each test then builds a report from the
 * report actions and writes it into one temporary folder shared by every test. It reads the result
 * back: the CSV through the local RFC 4180 parser, the PDF as text from the external pdftotext
 * tool. cleanup drops the program, so the actions pointer is only good between init and cleanup.
 */
#include "core/dialogs.h"
#include "core/isolated.h"
#include "report/report.h"
#include "report/report_actions.h"
#include "report/report_document.h"
#include "tests/support/condition_wait.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace harnvik;
using namespace harnvik::report;

namespace {

// Texts a field can hold that a report must survive whole.
const QString longest = QString(static_cast<qsizetype>(longestReading), u'7');
// Holds a comma, a quote, a line feed, two control characters and a character that needs a UTF-16
// surrogate pair, each of which a CSV writer must quote or keep whole.
const QString hostile = QStringLiteral("a,b\"c\nd\u0001\u007F") + QString::fromUtf16(u"\U0001F50B");

// RFC 4180: fields separated by commas, records by CRLF, quotes doubled inside quoted fields.
QList<QStringList> parseCsv(const QString& text) {
    // A one-pass state machine: quoted says whether the scan is inside a quoted field. Text after
    // the last CRLF is never added, so the parsed file must end each record, the last one too,
    // with CRLF.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote: for a,"x""y",b the middle field
            // becomes x"y and the scan skips the second quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote outside quoting opens it even mid-field, and the quote itself is not kept.
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

// Returns an empty string if the tool times out or exits non-zero, so a missing pdftotext shows up
// as failed contains checks, not as a crash.
QString pdfText(const QString& path) {
    QProcess pdftotext;
    // -layout keeps the page's columns side by side, and "-" sends the text to standard output
    // instead of a file.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(testing::conditionWaitMs) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

// The fixture supplies program, guide, field(), measurementPoints and answerNextDialog; Qt Test
// calls initTestCase once, then init, each test slot and cleanup in turn.
class ReportTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    ReportActions* actions = nullptr;
    // Created once for the whole run; tests that reuse a file name overwrite the earlier file.
    QTemporaryDir folder;

private slots:
    void initTestCase() {
        // Test mode sends standard paths to test locations, so settings the program saves stay out
        // of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
        QVERIFY(folder.isValid());
    }

    void init() {
        // actions points into the program, which cleanup destroys, so it must be set again after
        // every start.
        QVERIFY(startProgram());
        actions = &program->report();
        // Three readings judged against their ranges: 3.6 lies between 2.8 V and 4.3 V, -0.5 is
        // below 0.3 V, and 30 is out of range.
        field("IC503_1")->setText(QStringLiteral("3.6"));
        field("IC503_4")->setText(QStringLiteral("-0.5"));
        field("IC503_8")->setText(QStringLiteral("30"));
        // Texts a spreadsheet would take as formulas; the CSV must write them with a leading
        // apostrophe and call them not a reading.
        field("IC521_1")->setText(QStringLiteral("=HYPERLINK(\"x\")"));
        field("IC521_2")->setText(QStringLiteral("@SUM(A1)"));
        // A tab before a number and a plus sign are still readings, so the CSV leaves them as
        // typed.
        field("IC521_3")->setText(QStringLiteral("\t3"));
        field("IC521_5")->setText(QStringLiteral("+4"));
        // The longest text a field takes, and the hostile one, must come back whole in the CSV.
        field("IC506_1")->setText(longest);
        field("IC506_2")->setText(hostile);
        // A decimal comma with a unit still counts as a reading in range.
        field("IC302_3")->setText(QStringLiteral("5,1 V"));
        // The eleventh reading, captured on IC503_2 with the meter's name as its source; the other
        // ten are typed, which gives the count of 10 "typed" in the PDF.
        guide->board().capture(measurementPoints[1], QStringLiteral("3.7"),
                               QStringLiteral("Agilent Technologies 34405A"));
    }

    // Notes on a pin measured, a pin not measured and the board, one of them as a spreadsheet would
    // take for a formula.
    void addNotes() {
        // Starts with '=' and holds a comma and quotes, so the CSV has to both quote it and guard
        // it with an apostrophe.
        guide->board().setNote(measurementPoints[0], QStringLiteral("=probe slipped, \"twice\""));
        guide->board().setNote(measurementPoints[2], QStringLiteral("pin lifted"));
        guide->board().setBoardNote(QStringLiteral("water damage near IC502"));
    }

    // Destroying the program here gives every test a fresh board and fresh report actions from
    // init.
    void cleanup() { program.reset(); }

    void theCsvHoldsEveryPinAndEveryTextWhole() {
        addNotes();
        const QString path = folder.filePath(QStringLiteral("report.csv"));
        // writeReport returns an empty string on success and the reason for the failure otherwise.
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Csv}), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(file.readAll()));
        // One header record plus one record for each of the 45 pins.
        QCOMPARE(records.size(), 46);
        QCOMPARE(
            records[0].join(u','),
            QStringLiteral("component,pin,field,expected,range,reading,verdict,source,reference,saved,note,"
                           "board note,time,diode,diode source,resistance,resistance source,known good dc,"
                           "known good diode,known good resistance,known good boards,comparison"));
        QHash<QString, QStringList> byField;
        for (const QStringList& record : records.mid(1)) {
            // Every record has as many cells as the header, 22.
            QCOMPARE(record.size(), 22);
            // No unpowered reading and no known-good boards: their columns are empty.
            QCOMPARE(record.mid(13), QStringList(9, QString()));
            // The reference, the time of saving and the board's note on every row.
            QCOMPARE(record.mid(8, 2), records[1].mid(8, 2));
            QCOMPARE(record[11], QStringLiteral("water damage near IC502"));
            // byField keeps columns 0 to 7, then the note (column 10) and the time (column 12), so
            // in it index 8 is the note and index 9 the time.
            byField.insert(record[2], record.mid(0, 8) + record.mid(10, 1) + record.mid(12, 1));
        }
        // The saved time is ISO 8601 and falls on today's date.
        QCOMPARE(QDateTime::fromString(records[1][9], Qt::ISODate).date(), QDate::currentDate());
        // 45 distinct field names: no pin is written twice.
        QCOMPARE(byField.size(), 45);
        QCOMPARE(records[1][2], QStringLiteral("IC503_1")); // the window's frame order
        QCOMPARE(byField["IC503_1"].mid(0, 9),
                 (QStringList{"IC503", "1", "IC503_1", "V ~3.6V", "between 2.8 V and 4.3 V", "3.6",
                              "in range", "typed", "'=probe slipped, \"twice\""}));
        QCOMPARE(byField["IC503_2"][7], QStringLiteral("Agilent Technologies 34405A"));
        QCOMPARE(byField["IC503_4"].mid(4, 4), (QStringList{"below 0.3 V", "-0.5", "in range", "typed"}));
        QCOMPARE(byField["IC503_8"][6], QStringLiteral("out of range"));
        // An unmeasured pin with a note: reading, verdict, source and time are empty and only the
        // note is filled.
        QCOMPARE(byField["IC503_3"].mid(5), (QStringList{"", "", "", "pin lifted", ""}));
        QCOMPARE(byField["IC521_1"].mid(5, 2), (QStringList{"'=HYPERLINK(\"x\")", "not a reading"}));
        QCOMPARE(byField["IC521_2"].mid(5, 2), (QStringList{"'@SUM(A1)", "not a reading"}));
        // The tab stays because the text is a reading, and only non-readings are guarded.
        QCOMPARE(byField["IC521_3"][5], QStringLiteral("\t3")); // a reading: blanks around it are allowed
        QCOMPARE(byField["IC521_5"][5], QStringLiteral("+4"));
        QCOMPARE(byField["IC506_1"][5], longest);
        QCOMPARE(byField["IC506_2"][5], hostile);
        QCOMPARE(byField["IC302_3"].mid(5, 3), (QStringList{"5,1 V", "in range", "typed"}));
        // Each reading's time as the model keeps it, local with its offset, to the millisecond.
        for (const MeasurementPoint& point : measurementPoints) {
            // Index 9 of byField is CSV column 12, the reading's time.
            const QString time = byField[QLatin1StringView(point.field())][9];
            const PinEntry& entry = guide->board().model().entry(point);
            if (entry.reading.empty()) {
                QCOMPARE(time, QString());
                continue;
            }
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(entry.takenAtMs);
            // The time is written in local time with its UTC offset, to the millisecond; a pin
            // with no reading has an empty time.
            QCOMPARE(time, local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs));
        }
    }

    // The unpowered readings as kept, with their sources, and each kind against three known-good
    // boards: the known-good value as a number, the count of boards and the comparison in words.
    void theCsvHoldsTheUnpoweredReadingsAndTheComparison() {
        // Three known-good boards; each row of values is one board, each column one reading kind,
        // indexed by the kind's number.
        std::vector<KnownGoodBoard> good(3);
        // The texts mix units, a decimal comma, a k suffix and OL, and the CSV still gives each
        // known-good value as a plain number such as 1200.
        const std::array<std::array<std::u16string_view, 3>, 3> values{{
            {u"3.58", u"0.5", u"1200"},
            {u"3.6", u"0.52", u"1.2k"},
            {u"3.62", u"OL", u"1,3 k\u2126"},
        }};
        for (std::size_t b = 0; b < good.size(); ++b) {
            // Builds "SN 1", "SN 2" and "SN 3" by adding the board's index to '1'; for b = 2 it
            // gives "SN 3".
            good[b].reference = u"SN " + std::u16string(1, static_cast<char16_t>(u'1' + b));
            // Only the first two pins get known-good values, so the third pin's record has just
            // the board count.
            for (const MeasurementPoint* point : {&measurementPoints[0], &measurementPoints[1]})
                for (const ReadingKindRow& kind : readingKinds)
                    good[b].text(*point, kind.kind) = values[b][static_cast<std::size_t>(kind.kind)];
        }
        guide->board().setKnownGood(KnownGoodSet(good),
                                    {u"/good/SN 1.csv", u"/good/SN 2.csv", u"/good/SN 3.csv"});
        // Pin 1 gets a typed diode reading and a resistance captured from a meter, whose name
        // becomes the source.
        guide->board().typeUnpowered(measurementPoints[0], ReadingKind::Diode, QStringLiteral("512 mV"));
        guide->board().captureUnpowered(measurementPoints[0], ReadingKind::Resistance, QStringLiteral("OL"),
                                        QStringLiteral("UNI-T UT61E"));
        // Texts that are no reading of their kind: the CSV guards "-x" as "'-x" and "'1.2k" as
        // "''1.2k", doubling its apostrophe.
        guide->board().typeUnpowered(measurementPoints[1], ReadingKind::Diode, QStringLiteral("-x"));
        guide->board().typeUnpowered(measurementPoints[1], ReadingKind::Resistance, QStringLiteral("'1.2k"));
        const QString path = folder.filePath(QStringLiteral("unpowered.csv"));
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Csv}), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(file.readAll()));
        QCOMPARE(records.size(), 46);
        QCOMPARE(records[1][2], QStringLiteral("IC503_1"));
        // Columns 13 to 20: diode and its source, resistance and its source, then the known-good
        // DC, diode and resistance values and the count of boards.
        QCOMPARE(records[1].mid(13, 8),
                 (QStringList{"512 mV", "typed", "OL", "UNI-T UT61E", "3.6", "0.52", "1200", "3"}));
        // The diode reads 512 mV = 0.512 V against 0.52 V, 0.008 V lower and within the limit; the
        // resistance reads open against 1.2 k ohm, so it differs.
        QCOMPARE(
            records[1][21],
            QStringLiteral("DC volts: 3.6 V on the known-good boards (3); this reads the same"
                           " | diode: 0.52 V on the known-good boards (3); this reads 0.008 V lower, within "
                           "the limit | resistance: 1.2 k\u2126 on the known-good boards (3); this reads OL "
                           "(open), differs from the known-good boards"));
        // Texts that are no reading of their kind are protected as any other; the DC reading off by
        // more than its limit differs; no comparison for texts that are no reading.
        QCOMPARE(records[2][2], QStringLiteral("IC503_2"));
        QCOMPARE(records[2].mid(13, 8),
                 (QStringList{"'-x", "typed", "''1.2k", "typed", "3.6", "0.52", "1200", "3"}));
        // IC503_2's captured 3.7 is 0.1 V above the known-good 3.6 and past the limit; the pin's
        // unpowered texts get no comparison.
        QCOMPARE(records[2][21],
                 QStringLiteral("DC volts: 3.6 V on the known-good boards (3); this reads 0.1 V "
                                "higher, differs from the known-good boards"));
        // A pin without known-good values has only the count of boards.
        QCOMPARE(records[3].mid(13), (QStringList{"", "", "", "", "", "", "", "3", ""}));

        // The PDF: a section of its own after the tables, the set named, each pin's unpowered readings
        // with their sources and its comparisons in words.
        const QString pdf = folder.filePath(QStringLiteral("unpowered.pdf"));
        QCOMPARE(writeReport(actions->currentReport(), {pdf, ReportFormat::Pdf}), QString());
        QString text = pdfText(pdf);
        // The summary counts the pins that differ from the known-good boards as the table does, and
        // names them first.
        const QString summary = QStringLiteral(
            "45 pins: 2 differ (IC503 pin 1, IC503 pin 2), 4 in range, 5 out of range, 34 not measured");
        // The two pins that differ leave the in-range count: 6 in range without known-good boards
        // becomes 2 differ plus 4 in range, still 45 pins in all.
        QCOMPARE(QString::fromStdString(summaryLine(actions->currentReport())), summary);
        // Whitespace is stripped from both sides because pdftotext's layout can break and pad the
        // line.
        QVERIFY2(QString(text)
                     .remove(QRegularExpression(QStringLiteral("\\s")))
                     .contains(QString(summary).remove(QRegularExpression(QStringLiteral("\\s")))),
                 qPrintable(text.right(1500)));
        const qsizetype section = text.indexOf(QStringLiteral("Unpowered readings and known-good boards"));
        // The section must come after the summary, so its first index must be greater.
        QVERIFY2(section > text.indexOf(QStringLiteral("45 pins:")), qPrintable(text.right(1500)));
        // Only the text from the section onward is searched, without whitespace.
        text = text.mid(section).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString& said :
             {QStringLiteral("known good: 3 boards: SN 1, SN 2, SN 3"),
              QStringLiteral(
                  "IC503 pin 1: diode 512 mV (typed), resistance OL (UNI-T UT61E). DC volts: 3.6 V on "
                  "the known-good boards (3); this reads the same | diode: 0.52 V on the known-good "
                  "boards (3); this reads 0.008 V lower, within the limit | resistance: 1.2 k\u2126 on "
                  "the known-good boards (3); this reads OL (open), differs from the known-good boards"),
              QStringLiteral(
                  "IC503 pin 2: diode -x (typed), resistance '1.2k (typed). DC volts: 3.6 V on the "
                  "known-good boards (3); this reads 0.1 V higher, differs from the known-good boards")}) {
            // A copy, since remove changes the string it runs on and said is still needed for the
            // failure message.
            QString words = said;
            QVERIFY2(text.contains(words.remove(QRegularExpression(QStringLiteral("\\s")))),
                     qPrintable(said));
        }
        // Pin 3 has no unpowered readings and no known-good values, so it gets no line in the
        // section.
        QVERIFY(!text.contains(QStringLiteral("IC503pin3:")));
    }

    void thePdfReadsBackWithEveryComponentAndTheSummary() {
        const QString path = folder.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Pdf}), QString());
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("Harnvik fault-finding report")), qPrintable(text.left(300)));
        // The heading is repeated on each page, and this report fills two.
        QCOMPARE(text.count(QStringLiteral("Harnvik fault-finding report")),
                 2); // two pages, heading repeated
        // Every component's designator appears somewhere in the PDF.
        for (const PointGroup& group : pointGroups)
            QVERIFY2(text.contains(QLatin1StringView(group.designator)), group.designator.data());
        // Each table's heading names its component once, of a frame shared with another too.
        for (const char* heading : {"IC503 - ADPCM", "IC502 (Holethrew) ADPCM GEN", "IC303 Power Regulators",
                                    "IC302 Power Regulators"})
            QVERIFY2(text.contains(QLatin1StringView(heading)), heading);
        // Components that share a frame get a table each, not one heading that names both.
        QVERIFY(!text.contains(QStringLiteral("IC302, 303")));
        QVERIFY(text.contains(QStringLiteral("between 2.8 V and 4.3 V")));
        QVERIFY(text.contains(QStringLiteral("5,1 V")));
        QVERIFY(text.contains(QStringLiteral("out of range")));
        // The longest reading is cut and ends in an ellipsis instead of running off the page.
        QVERIFY(text.contains(QStringLiteral("7777777\u2026"))); // the longest reading, shortened
        QVERIFY(text.contains(QStringLiteral("45 pins: 6 in range, 5 out of range, 34 not measured")));
        QVERIFY(text.contains(QStringLiteral("Agilent Technologies 34405A")));
        // The ten typed readings from init, each with its source written out once.
        QCOMPARE(text.count(QStringLiteral("typed")), 10);
        QVERIFY(text.contains(QStringLiteral("not a reading")));
        // With no notes there is no notes section.
        QVERIFY(!text.contains(QStringLiteral("Notes"))); // no notes, no section for them
    }

    // The notes section: the board's note, then each pin's with its pin, whole, wrapped over the
    // lines and pages it needs, with its heading on every page.
    void thePdfHasTheNotesWhole() {
        addNotes();
        const QString path = folder.filePath(QStringLiteral("notes.pdf"));
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Pdf}), QString());
        QString text = pdfText(path);
        // The section heading appears once even when the notes run over more than one page.
        QCOMPARE(text.count(QStringLiteral("Notes")), 1);
        QVERIFY2(text.contains(QStringLiteral("Board: water damage near IC502")),
                 qPrintable(text.right(600)));
        QVERIFY(text.contains(QStringLiteral("IC503 pin 1: =probe slipped, \"twice\"")));
        QVERIFY(text.contains(QStringLiteral("IC503 pin 3: pin lifted")));
        QVERIFY(text.indexOf(QStringLiteral("Board:")) < text.indexOf(QStringLiteral("IC503 pin 1:")));

        // Every pin's note at its limit: words, or one unbroken run, and a character beyond Latin-1.
        const auto noteOf = [](const MeasurementPoint& point) {
            // Each note starts with its field and a filler: words for pins of even index, one
            // unbroken run of x for odd ones.
            const QString start = QStringLiteral("%1 note ").arg(QLatin1StringView(point.field()));
            const QString filler =
                point.index() % 2 == 0 ? QStringLiteral("solder joint ") : QStringLiteral("x");
            // The filler repeated fills at least the limit once the start is added, so truncating
            // to four under it and adding the euro sign and "end" gives a note of exactly
            // longestNote characters.
            QString note = start + filler.repeated(static_cast<qsizetype>(longestNote) / filler.size());
            note.truncate(static_cast<qsizetype>(longestNote) - 4);
            return note + QStringLiteral("\u20ACend");
        };
        for (const MeasurementPoint& point : measurementPoints)
            guide->board().setNote(point, noteOf(point));
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Pdf}), QString());
        text = pdfText(path);
        // Every pin's long note pushes the report to at least four pages, each with its heading.
        QVERIFY(text.count(QStringLiteral("Harnvik fault-finding report")) >= 4);
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const MeasurementPoint& point : measurementPoints) {
            QString note = noteOf(point);
            note.remove(QRegularExpression(QStringLiteral("\\s")));
            // The expected line without whitespace, such as IC503pin1: followed by the note.
            const QString pin =
                QStringLiteral("%1pin%2:").arg(QLatin1StringView(point.group().designator)).arg(point.pin);
            QVERIFY2(text.contains(pin + note), point.field().data());
        }
    }

    // Captures from the practice meter are named as such on every row and counted in the summary,
    // in the PDF as in the CSV; a reading typed over one is typed.
    void practiceReadingsAreNeverPassedOffAsMeasured() {
        const QString practice = QStringLiteral("practice meter");
        // IC521_2's typed text is replaced by this capture, so the count of readings rises by two,
        // from 11 to 13.
        guide->board().capture(measurementPoints[9], QStringLiteral("3.601"), practice); // IC521_2
        guide->board().capture(measurementPoints[15], QStringLiteral("5.12"), practice); // IC521_8
        guide->board().capture(measurementPoints[24], QStringLiteral("3.98"), practice); // IC507_1
        // Typing over the capture makes the source typed, so only two practice readings remain.
        field("IC507_1")->selectAll();
        QTest::keyClicks(field("IC507_1"), "3.9");
        // 13 readings give 8 in range and 5 out of range, and 45 - 13 = 32 not measured.
        const QString summary = QStringLiteral(
            "45 pins: 8 in range, 5 out of range, 32 not measured; 2 readings from the practice meter");
        QCOMPARE(QString::fromStdString(summaryLine(actions->currentReport())), summary);

        const QString csvPath = folder.filePath(QStringLiteral("practice.csv"));
        QCOMPARE(writeReport(actions->currentReport(), {csvPath, ReportFormat::Csv}), QString());
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QHash<QString, QString> sourceOf;
        for (const QStringList& record : parseCsv(QString::fromUtf8(csv.readAll())).mid(1))
            sourceOf.insert(record[2], record[7]);
        QCOMPARE(sourceOf["IC521_2"], practice);
        QCOMPARE(sourceOf["IC521_8"], practice);
        QCOMPARE(sourceOf["IC507_1"], QStringLiteral("typed"));
        QCOMPARE(sourceOf["IC503_2"], QStringLiteral("Agilent Technologies 34405A"));

        const QString pdfPath = folder.filePath(QStringLiteral("practice.pdf"));
        QCOMPARE(writeReport(actions->currentReport(), {pdfPath, ReportFormat::Pdf}), QString());
        const QString text = pdfText(pdfPath);
        QVERIFY2(text.contains(summary), qPrintable(text.right(400)));
        // The practice meter's name appears on its two rows and once in the summary.
        QCOMPARE(text.count(practice), 2 + 1); // two rows and the summary
    }

    // Pasted from the CSV into a spreadsheet, a text is split into cells at each tab and line break:
    // no cell but a reading's own may begin as a formula, and opening the CSV gives the text back.
    void everyCellOfAPasteIsGuarded_data() {
        // text is what the pin holds; written is the CSV cell expected for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("a formula after a tab") << "3.6\t=2"
                                               << "3.6\t'=2";
        QTest::newRow("one after each break") << "=1\t+2\n-3\r@4"
                                              << "'=1\t'+2\n'-3\r'@4";
        QTest::newRow("after a line end") << "x\r\n-5"
                                          << "x\r\n'-5";
        QTest::newRow("after two tabs") << "a\t\t=1"
                                        << "a\t\t'=1";
        // When the text starts with a tab, the whole cell gets an apostrophe in front as well as
        // the formula after the tab.
        QTest::newRow("a tab first") << "\t=1"
                                     << "'\t'=1";
        // An apostrophe that starts a pasted cell is doubled, so the CSV can tell it apart from
        // one it added.
        QTest::newRow("an apostrophe after a tab") << "x\t'y"
                                                   << "x\t''y";
        QTest::newRow("an apostrophe and a formula") << "x\t'=1"
                                                     << "x\t''=1";
        QTest::newRow("words after a tab") << "a\tb c"
                                           << "a\tb c";
        // A reading is written bare even though it starts with '-'.
        QTest::newRow("a reading") << "-0.5"
                                   << "-0.5";
    }

    void everyCellOfAPasteIsGuarded() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const MeasurementPoint& point = measurementPoints[0];
        // Sets the pin's text directly, without a source.
        guide->board().restore(point, text, {});
        const QString path = folder.filePath(QStringLiteral("paste.csv"));
        QCOMPARE(writeReport(actions->currentReport(), {path, ReportFormat::Csv}), QString());
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Record 1 is the first pin, the one restored above.
        const QStringList row = parseCsv(QString::fromUtf8(csv.readAll())).at(1);
        QCOMPARE(row.at(2), QLatin1StringView(point.field()));
        QCOMPARE(row.at(5), written);
        const QStringList cells = written.split(QRegularExpression(QStringLiteral("[\t\r\n]")));
        // The loop starts at 1 for the bare reading, whose first cell may start with '-'; no other
        // cell may start with =, +, - or @.
        for (qsizetype at = text == QStringLiteral("-0.5") ? 1 : 0; at < cells.size(); ++at)
            QVERIFY2(!QRegularExpression(QStringLiteral("^[=+\\-@]")).match(cells[at]).hasMatch(),
                     qPrintable(cells[at]));
        // Clearing before opening shows that the reading comes from the file, with each added
        // apostrophe taken off again.
        guide->board().clear();
        QCOMPARE(actions->openReportFile(path), QString());
        QCOMPARE(guide->board().model().reading(point), text.toStdU16String());
    }

    // The longest reference is shortened in the heading, where the date stays; the CSV keeps it whole.
    void aLongReferenceLeavesTheDateOnThePage() {
        // A reference of exactly the longest length allowed.
        const QString reference = QString(static_cast<qsizetype>(longestReference), u'R');
        guide->board().setReference(reference.toStdU16String());
        const Report report = actions->currentReport();
        const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
        QCOMPARE(writeReport(report, {pdf, ReportFormat::Pdf}), QString());
        const QString date = QString::fromStdString(report.dateTime);
        const QString text = pdfText(pdf);
        // The date is in the heading of each of the two pages, despite the long reference.
        QCOMPARE(text.count(date), 2);
        // The heading shows the reference cut short with an ellipsis.
        QVERIFY(text.contains(QStringLiteral("RRRR\u2026")));
        const QString csv = folder.filePath(QStringLiteral("long.csv"));
        QCOMPARE(writeReport(report, {csv, ReportFormat::Csv}), QString());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(parseCsv(QString::fromUtf8(file.readAll())).at(1).at(8), reference);
    }

    void printingGivesWhatThePdfGives() {
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        // Prints to a PDF file so the same text extraction can check the result.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // paintReport draws straight onto the printer and returns nothing, so the check is on the
        // output.
        paintReport(actions->currentReport(), printer);
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("IC302")));
        QVERIFY(text.contains(QStringLiteral("45 pins: 6 in range, 5 out of range, 34 not measured")));
    }

    void aFailedSaveSaysWhyAndLeavesNothing() {
        // Root may write anywhere it has permission bits for, but nothing is created in /proc.
        QTemporaryDir readOnly;
        // Removes write permission from the folder; if it is still writable, the tests run as
        // root, and /proc is used instead.
        QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ExeOwner);
        const QString folderPath =
            QFileInfo(readOnly.path()).isWritable() ? QStringLiteral("/proc") : readOnly.path();
        const QString path = folderPath + QStringLiteral("/report.pdf");
        const QString problem = writeReport(actions->currentReport(), {path, ReportFormat::Pdf});
        // The message starts with the path as isolated gives it, and the reason follows.
        QVERIFY(problem.startsWith(QStringLiteral("The report could not be saved to ") + isolated(path)));
        // A failed save leaves neither the file nor any partly written file that starts with
        // report.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(folderPath).entryList({QStringLiteral("report*")}), QStringList());
    }

    // Save replaces nothing but a regular file, as Open reads nothing else: a named pipe, or a link to
    // a device, stays as it was, and the refusal says what is there.
    void aSaveReplacesNothingButAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "pipe.csv"
                                    << "it is a named pipe (FIFO), not a file";
        QTest::newRow("link to a device") << "null.pdf"
                                          << "it is a device, not a file";
        QTest::newRow("folder") << "folder.pdf"
                                << "it is a folder, not a file";
    }

    void aSaveReplacesNothingButAFile() {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QTemporaryDir places;
        const QString path = places.filePath(name);
        // All three special entries are made in every row, so the folder holds three entries
        // whichever one is targeted.
        QCOMPARE(::mkfifo(QFile::encodeName(places.filePath(QStringLiteral("pipe.csv"))).constData(), 0600),
                 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), places.filePath(QStringLiteral("null.pdf"))));
        QVERIFY(QDir(places.path()).mkdir(QStringLiteral("folder.pdf")));
        const QFileInfo before(path);
        // reportTarget keeps the name, since each name already has the PDF suffix or CSV's.
        const ReportTarget target = reportTarget(path, ReportFormat::Pdf);
        QCOMPARE(writeReport(actions->currentReport(), target),
                 QStringLiteral("The report could not be saved to %1: %2.").arg(isolated(path), said));
        const QFileInfo after(path);
        // The entry is untouched: a link is still a link, and nothing was turned into a regular
        // file.
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), false);
        // The link's target, the device, was not replaced with a file.
        QCOMPARE(QFileInfo(QStringLiteral("/dev/null")).isFile(), false);
        // Still three entries, counting pipes and device links: nothing was added beside them.
        QCOMPARE(QDir(places.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 3);
    }

    void aTypedNameGetsTheFormatsSuffix_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("csvFilter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("csv");
        // A name that already ends in a report suffix keeps it, whatever the filter; the match
        // ignores case, as ".CSV" shows.
        QTest::newRow("pdf name") << "/r/board.pdf" << true << "/r/board.pdf" << false;
        QTest::newRow("csv name, pdf filter") << "/r/board.CSV" << false << "/r/board.CSV" << true;
        // Without a suffix the chosen filter adds its own.
        QTest::newRow("no suffix, pdf filter") << "/r/board" << false << "/r/board.pdf" << false;
        QTest::newRow("no suffix, csv filter") << "/r/board" << true << "/r/board.csv" << true;
        // A suffix that is no report format stays and gets the filter's suffix added after it.
        QTest::newRow("another suffix") << "/r/board.txt" << false << "/r/board.txt.pdf" << false;
    }

    void aTypedNameGetsTheFormatsSuffix() {
        QFETCH(QString, typed);
        QFETCH(bool, csvFilter);
        QFETCH(QString, path);
        QFETCH(bool, csv);
        const ReportTarget target = reportTarget(typed, csvFilter ? ReportFormat::Csv : ReportFormat::Pdf);
        QCOMPARE(target.path, path);
        QCOMPARE(target.format == ReportFormat::Csv, csv);
    }

    void theDefaultNameCarriesTheReference() {
        const QDateTime when(QDate(2026, 12, 13), QTime(14, 5));
        // Without a reference the name has only the date and time, to the minute.
        QCOMPARE(defaultReportName(QString(), when), QStringLiteral("harnvik-report-2026-12-13-1405.pdf"));
        // Space, slash and colon in the reference become underscores: "SN 42/7:x" gives
        // "SN_42_7_x".
        QCOMPARE(defaultReportName(QStringLiteral("SN 42/7:x"), when),
                 QStringLiteral("harnvik-report-SN_42_7_x-2026-12-13-1405.pdf"));
        // "../etc" gives "_._etc": no path separator and no leading dot remain in the name.
        QCOMPARE(defaultReportName(QStringLiteral("../etc"), when),
                 QStringLiteral("harnvik-report-_._etc-2026-12-13-1405.pdf"));
    }

    // Ctrl+S as a technician uses it: a reference, then the save dialog with the file name focused
    // and the default name offered; a full path typed without a suffix and Enter save the PDF.
    void savingThroughTheDialogs() {
        const QString typed = folder.filePath(QStringLiteral("board-7"));
        QString offeredName;
        bool nameFieldFocused = false;
        // Both handlers are set up before Ctrl+S, since the checks after it read what they
        // recorded; the first handler answers the reference question.
        answerNextDialog([](QDialog& dialog) {
            QVERIFY(qobject_cast<QInputDialog*>(&dialog) != nullptr);
            // The field takes no more than the longest reference the report allows.
            QCOMPARE(dialog.findChild<QLineEdit*>()->maxLength(), static_cast<int>(longestReference));
            QTest::keyClicks(dialog.findChild<QLineEdit*>(), "SN 7");
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        answerNextDialog([&](QDialog& dialog) {
            QVERIFY(qobject_cast<QFileDialog*>(&dialog) != nullptr);
            // Waits until the file dialog has put focus in a line edit, the name field.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr,
                                     testing::conditionWaitMs);
            auto* nameField = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            nameFieldFocused = true;
            offeredName = nameField->text();
            nameField->setText(typed);
            QTest::keyClick(nameField, Qt::Key_Return);
        });
        // Ctrl+S asks for the reference first, then shows the save dialog.
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(nameFieldFocused);
        QVERIFY2(offeredName.startsWith(QStringLiteral("harnvik-report-SN_7-")), qPrintable(offeredName));
        QVERIFY(offeredName.endsWith(QStringLiteral(".pdf")));
        // The full path was typed without a suffix, so the PDF filter added ".pdf".
        QVERIFY(pdfText(typed + QStringLiteral(".pdf")).contains(QStringLiteral("SN 7")));
        // The reference given in the first dialog is kept by the report actions.
        QCOMPARE(actions->reference(), QStringLiteral("SN 7"));
    }

    // Readings changed since the last saved report make Cancel the default, and the question counts them.
    void clearingAsksFirst_data() {
        QTest::addColumn<bool>("savedFirst");
        QTest::addColumn<bool>("changedAfterSaving");
        QTest::addColumn<Qt::Key>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("cleared");
        // All 11 readings from init; the question adds how many of them are not in a saved report.
        const QString unsaved =
            QStringLiteral("Clear all 11 readings? 11 of them are not in a saved report.");
        const QString oneUnsaved =
            QStringLiteral("Clear all 11 readings? 1 of them is not in a saved report.");
        const QString allSaved = QStringLiteral("Clear all 11 readings?");
        // Nothing saved yet makes Cancel the default, so Enter keeps the readings.
        QTest::newRow("never saved, Enter: Cancel") << false << false << Qt::Key_Return << unsaved << false;
        QTest::newRow("never saved, Escape") << false << false << Qt::Key_Escape << unsaved << false;
        // Everything saved makes Clear the default, so Enter clears; Escape still cancels.
        QTest::newRow("saved, Enter: Clear") << true << false << Qt::Key_Return << allSaved << true;
        QTest::newRow("saved, Escape") << true << false << Qt::Key_Escape << allSaved << false;
        // One change after saving is enough to make Cancel the default again.
        QTest::newRow("changed since, Enter: Cancel")
            << true << true << Qt::Key_Return << oneUnsaved << false;
    }

    void clearingAsksFirst() {
        QFETCH(bool, savedFirst);
        QFETCH(bool, changedAfterSaving);
        QFETCH(Qt::Key, answer);
        QFETCH(QString, question);
        QFETCH(bool, cleared);
        if (savedFirst)
            QCOMPARE(actions->save({folder.filePath(QStringLiteral("saved.csv")), ReportFormat::Csv}),
                     QString());
        if (changedAfterSaving)
            QTest::keyClicks(field("IC503_1"), "5");
        QString asked;
        answerNextDialog([&](QDialog& dialog) {
            asked = qobject_cast<QMessageBox*>(&dialog)->text();
            QTest::keyClick(&dialog, answer);
        });
        // Selects pin 3 first, so the check below shows whether clearing moves the selection back
        // to pin 1.
        guide->board().select(pointByField("IC503_3"));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(asked, question);
        // Cancel keeps all 11 readings; Clear empties every field.
        QCOMPARE(guide->filledFieldCount(), cleared ? 0 : 11);
        // The next board starts at pin 1, selected as a click selects it.
        QCOMPARE(guide->board().model().selected()->field(),
                 std::string_view(cleared ? "IC503_1" : "IC503_3"));
        if (cleared) {
            // After clearing, focus is in the first pin's field and the reference is forgotten.
            QCOMPARE(guide->focusWidget(), field("IC503_1"));
            QCOMPARE(actions->reference(), QString());
            // Undo in the field after clearing must not bring the old reading back.
            field("IC503_1")->undo();
            QCOMPARE(field("IC503_1")->text(), QString()); // the last board's reading cannot come back
        }
    }
};

QTEST_MAIN(ReportTest)
#include "report_test.moc"
