// A CSV report read back into the fields, files that are refused, and saves that fail part-way.
#include "core/dialogs.h"
#include "core/isolated.h"
#include "report/report.h"
#include "report/report_actions.h"
#include "report/report_csv.h"
#include "report/report_document.h"
#include "report/report_time.h"
#include "tests/support/condition_wait.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace harnvik;
using namespace harnvik::report;

namespace {

// Accepts `room` bytes, then fails every write, as a disk that fills up does.
class FillingDevice : public QIODevice {
public:
    // Opens itself write-only at once, so the test can write to it without calling open().
    explicit FillingDevice(qint64 room)
        : room_(room) {
        open(QIODevice::WriteOnly);
    }

protected:
    // Reading always fails, and -1 is QIODevice's error return.
    qint64 readData(char*, qint64) override { return -1; }
    // Returns how many bytes were taken, which can be fewer than asked. With room 3, a write of 10
    // takes 3, and the next write returns -1: a short write followed by a failure.
    qint64 writeData(const char*, qint64 length) override {
        if (room_ == 0)
            return -1;
        const qint64 taken = std::min(length, room_);
        room_ -= taken;
        return taken;
    }

private:
    // Bytes still to be accepted. It falls with each write and never goes below zero.
    qint64 room_;
};

// Returns the whole file, or an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY or QCOMPARE here returns only from this helper, but QTest still records the
// failure for the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// One window and one ReportActions, created once in initTestCase, serve every test function. So
// each test clears the board before using it.
class ReadBackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> guide;
    // Built in initTestCase on the window's guide and board, so it reads and writes the same
    // fields the tests type into.
    ReportActions* actions = nullptr;
    QTemporaryDir folder;

    // Finds a field by the point's field name, such as "IC503_1", which is the line edit's object
    // name.
    QLineEdit* field(const MeasurementPoint& point) const {
        return guide->findChild<QLineEdit*>(QString::fromLatin1(point.field()));
    }
    // Gives the full path of a name inside the temporary folder shared by every test.
    QString path(const char* name) const { return folder.filePath(QLatin1StringView(name)); }

    // A report written by hand: the header, then each pin's three first columns, "V,r," and the rest.
    template <typename Rest> static QByteArray handMadeReport(std::string_view header, Rest rest) {
        // rest(point) gives each pin's columns after the fifth. The header and every line end in
        // CR LF, as written reports do.
        QByteArray csv = QByteArray(header.data(), static_cast<qsizetype>(header.size())) + "\r\n";
        for (const MeasurementPoint& point : measurementPoints) {
            // Each line is designator, pin number and field name, then "V" and "r", then the rest,
            // such as "IC503,1,IC503_1,V,r," followed by the reading.
            csv += QByteArray(point.group().designator.data(),
                              static_cast<qsizetype>(point.group().designator.size())) +
                   ',' + QByteArray::number(point.pin) + ',' +
                   QByteArray(point.field().data(), static_cast<qsizetype>(point.field().size())) + ",V,r," +
                   rest(point) + "\r\n";
        }
        return csv;
    }

    // A saved board of every kind of reading: typed, captured, blank.
    QByteArray savedCsv() {
        guide->board().clear();
        // Pin 0 gets a captured reading with its meter. Pin 3 gets a typed text holding a comma
        // and quotes, so that field has to be quoted in the CSV.
        guide->board().capture(measurementPoints[0], QStringLiteral("3.6"), QStringLiteral("Fluke 287"));
        field(measurementPoints[3])->setText(QStringLiteral("x,\"y\""));
        guide->board().setReference(u"SN 4711");
        // A pin note and a board note, so those columns hold text on the lines that carry them.
        guide->board().setNote(measurementPoints[0], QStringLiteral("probe slipped"));
        guide->board().setBoardNote(QStringLiteral("water damage"));
        // Pin 0 also gets a diode and a resistance reading, each with its own meter, so every kind
        // of column holds text somewhere.
        guide->board().captureUnpowered(measurementPoints[0], ReadingKind::Diode, QStringLiteral("0.512"),
                                        QStringLiteral("UNI-T"));
        guide->board().captureUnpowered(measurementPoints[0], ReadingKind::Resistance, QStringLiteral("1.2k"),
                                        QStringLiteral("Brymen"));
        // The bytes the CSV writer gives for the current report, made in memory without any file.
        const std::string csv = reportCsv(actions->currentReport());
        return QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
        QVERIFY(folder.isValid());
        // The window is shown and waited on until exposed, so key sequences, dialogs and focus act
        // as they would for a user.
        guide = std::make_unique<testing::WindowWithBoard>();
        actions = new ReportActions(guide->asGuide(), guide->board());
        guide->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(guide.get(), testing::conditionWaitMs));
    }

    void cleanupTestCase() { guide.reset(); }

    // Save as CSV, clear, open: every field's text, its source, note and time, the reference and the
    // board's note come back exactly. A note holds no line break: it keeps a blank in its place.
    void theRoundTripIsExact_data() {
        // The single column is a text placed in every text slot the report has.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("a reading with blanks") << QStringLiteral("  3.6 V ");
        QTest::newRow("decimal comma") << QStringLiteral("3,6");
        QTest::newRow("negative reading") << QStringLiteral("-0.5");
        QTest::newRow("millivolts") << QStringLiteral("-12,5 mV");
        QTest::newRow("megavolts, no reading") << QStringLiteral("-3600MV");
        // Texts beginning with an apostrophe, or with a character a spreadsheet reads as the start
        // of a formula, must come back exactly as typed.
        QTest::newRow("apostrophe alone") << QStringLiteral("'");
        QTest::newRow("two apostrophes") << QStringLiteral("''x");
        QTest::newRow("apostrophe, formula") << QStringLiteral("'=1+1");
        QTest::newRow("apostrophe, reading") << QStringLiteral("'3.6");
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"x\")");
        QTest::newRow("plus") << QStringLiteral("+x");
        QTest::newRow("minus, no reading") << QStringLiteral("-x");
        QTest::newRow("at") << QStringLiteral("@SUM(A1)");
        QTest::newRow("tab first") << QStringLiteral("\tx");
        QTest::newRow("carriage return first") << QStringLiteral("\rx");
        QTest::newRow("quotes and commas") << QStringLiteral("\"a\",\"b\",,");
        // A reading keeps its line ends through the round trip. Only notes lose theirs, as
        // noteAsKept shows further on.
        QTest::newRow("line ends inside") << QStringLiteral("a\r\nb\nc\r");
        QTest::newRow("Unicode's line ends") << QStringLiteral("a\u2028b\u2029c\u0085");
        QTest::newRow("control characters") << QStringLiteral("\u0001\u007F\u001B[0m");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B 3.6");
        QTest::newRow("byte order mark first") << QStringLiteral("\uFEFF3.6");
        QTest::newRow("direction marks") << QStringLiteral("\u202Eabc\u2066");
        QTest::newRow("the word typed") << QStringLiteral("typed");
        QTest::newRow("blanks only") << QStringLiteral("   ");
        // A reading exactly longestReading characters long, at its limit.
        QTest::newRow("a reading at its limit") << QString(static_cast<qsizetype>(longestReading), u'9');
        // Each U+1F50B takes two UTF-16 units, so half the limit's count of them fills a note to
        // its limit in units.
        QTest::newRow("astral at a note's limit")
            << QString::fromUtf16(u"\U0001F50B").repeated(static_cast<qsizetype>(longestNote) / 2);
    }

    void theRoundTripIsExact() {
        QFETCH(QString, text);
        guide->board().clear();
        // Each text in six places: typed, captured from a meter, as the reference, as two pins' notes
        // (one of them not measured) and as the board's note.
        field(measurementPoints[0])->setText(text);
        // Pin 20 is captured from a meter, so its meter's name must come back. Pin 44 holds "0.1",
        // so at least one pin is measured even when the text is empty.
        guide->board().capture(measurementPoints[20], text, QStringLiteral("Agilent Technologies 34405A"));
        field(measurementPoints[44])->setText(QStringLiteral("0.1"));
        // The reference is cut to its own limit, because the longer rows would not fit in it.
        const QString reference = text.left(static_cast<qsizetype>(longestReference));
        guide->board().setReference(reference.toStdU16String());
        guide->board().setNote(measurementPoints[20], text);
        // Pin 30 gets a note but no reading, to show notes are kept on pins not measured.
        guide->board().setNote(measurementPoints[30], text);
        guide->board().setBoardNote(text);
        // And as unpowered readings: a typed diode reading and a captured resistance on one pin, the
        // other way round on another.
        guide->board().typeUnpowered(measurementPoints[7], ReadingKind::Diode, text);
        guide->board().captureUnpowered(measurementPoints[7], ReadingKind::Resistance, text,
                                        QStringLiteral("UNI-T UT61E"));
        guide->board().captureUnpowered(measurementPoints[8], ReadingKind::Diode, text,
                                        QStringLiteral("UNI-T UT61E"));
        guide->board().typeUnpowered(measurementPoints[8], ReadingKind::Resistance, text);
        // A copy of the model as saved, compared pin by pin after the file is opened again.
        const BoardModel before = guide->board().model();
        // noteAsKept gives the note as the board stores it. The next line checks that no kind of
        // line break remains in it.
        const std::u16string note = noteAsKept(text.toStdU16String());
        QVERIFY(note.find_first_of(u"\r\n\u2028\u2029\u0085") == std::u16string::npos);
        QCOMPARE(before.entry(measurementPoints[30]).note, note);
        QCOMPARE(before.boardNote(), note);
        const QString saved = path("round-trip.csv");
        QCOMPARE(actions->save({saved, ReportFormat::Csv}), QString());

        guide->board().clear();
        // openReportFile returns an empty string on success, as save() does.
        QCOMPARE(actions->openReportFile(saved), QString());
        QCOMPARE(field(measurementPoints[0])->text(), text);
        QCOMPARE(field(measurementPoints[20])->text(), text);
        QCOMPARE(field(measurementPoints[44])->text(), QStringLiteral("0.1"));
        // Unpowered readings do not count as filled fields. With empty text only pin 44 is filled;
        // otherwise pins 0, 20 and 44 are.
        QCOMPARE(guide->filledFieldCount(), text.isEmpty() ? 1 : 3);
        const BoardModel& after = guide->board().model();
        // Pin 0 was typed, so it has no meter.
        QCOMPARE(after.meterOf(measurementPoints[0]), std::string());
        // An empty captured text keeps no meter, so the name comes back empty in that row.
        QCOMPARE(after.meterOf(measurementPoints[20]),
                 text.isEmpty() ? std::string() : std::string("Agilent Technologies 34405A"));
        QCOMPARE(actions->reference(), reference);
        QCOMPARE(after.boardNote(), note);
        for (const MeasurementPoint& point : measurementPoints) {
            QCOMPARE(after.entry(point).note, before.entry(point).note);
            // A pin not measured has no time, whatever its text had before it was emptied.
            QCOMPARE(after.entry(point).takenAtMs,
                     before.reading(point).empty() ? std::int64_t{0} : before.entry(point).takenAtMs);
        }
        // Pin 44 was typed, so it has a time of its own above zero.
        QVERIFY(after.entry(measurementPoints[44]).takenAtMs > 0);
        const std::string meter = text.isEmpty() ? std::string() : std::string("UNI-T UT61E");
        for (const ReadingKind kind : {ReadingKind::Diode, ReadingKind::Resistance}) {
            for (const MeasurementPoint& point : measurementPoints) {
                QCOMPARE(after.textOf(point, kind), before.textOf(point, kind));
                // An empty text has no source, whatever captured it.
                QCOMPARE(after.entry(point).unpowered(kind)->meter,
                         before.textOf(point, kind).empty() ? std::string()
                                                            : before.entry(point).unpowered(kind)->meter);
            }
        }
        // Pin 7's resistance and pin 8's diode were captured. Pin 8's resistance was typed, so it
        // has no meter.
        QCOMPARE(after.entry(measurementPoints[7]).resistance.meter, meter);
        QCOMPARE(after.entry(measurementPoints[8]).diode.meter, meter);
        QCOMPARE(after.entry(measurementPoints[8]).resistance.meter, std::string());
        // What was opened is saved: Clear would not count it as unsaved.
        QCOMPARE(after.unsavedCount(), 0);
        QVERIFY(!after.notesUnsaved());
        QVERIFY(!after.unpoweredUnsaved());
    }

    // A report of an older version opened over a board with notes and times: the board has what the
    // report has, so no note and no time of the board before stays behind.
    void anOlderReportOpensWithoutNotesOrTimes() {
        // The board is given a reading, a note, a board note and a diode reading. The older report
        // opened over it must leave none of these behind.
        guide->board().clear();
        field(measurementPoints[0])->setText(QStringLiteral("3.6"));
        guide->board().setNote(measurementPoints[0], QStringLiteral("old note"));
        guide->board().setBoardNote(QStringLiteral("old board"));
        guide->board().typeUnpowered(measurementPoints[0], ReadingKind::Diode, QStringLiteral("0.5"));
        // Pin 0's line holds a reading, a range word, a meter and the reference "SN 1". Every
        // other line has only the reference and the same time.
        QByteArray csv = handMadeReport(secondCsvHeader, [](const MeasurementPoint& point) {
            return QByteArray(point.index() == 0 ? "3.7,in range,Fluke 287,SN 1,2026-12-14T10:42:07"
                                                 : ",,,SN 1,2026-12-14T10:42:07");
        });
        const QString file = path("second.csv");
        writeBytes(file, csv);
        QCOMPARE(actions->openReportFile(file), QString());
        const BoardModel& board = guide->board().model();
        QCOMPARE(field(measurementPoints[0])->text(), QStringLiteral("3.7"));
        QCOMPARE(board.meterOf(measurementPoints[0]), std::string("Fluke 287"));
        // This version has no time for each reading, so pin 0's time is 0 and not the board's time
        // from before.
        QCOMPARE(board.entry(measurementPoints[0]).takenAtMs, std::int64_t{0});
        QCOMPARE(board.entry(measurementPoints[0]).note, std::u16string());
        QCOMPARE(board.boardNote(), std::u16string());
        // The diode reading typed before is gone: unpowered readings are reset, not kept.
        QCOMPARE(board.entry(measurementPoints[0]).diode, UnpoweredReading{});
        QCOMPARE(actions->reference(), QStringLiteral("SN 1"));
    }

    // A report of the third version, thirteen columns, opens with its notes and times and without
    // unpowered readings, as it has none; a board's before are gone.
    void aThirdVersionReportOpensWithoutUnpoweredReadings() {
        guide->board().clear();
        guide->board().typeUnpowered(measurementPoints[0], ReadingKind::Resistance, QStringLiteral("1.2k"));
        guide->board().typeUnpowered(measurementPoints[3], ReadingKind::Diode, QStringLiteral("OL"));
        // This version's lines add a note and a reading time. Pin 0's note is "'=n" and its time
        // has milliseconds; every other pin has neither.
        const QByteArray csv = handMadeReport(thirdCsvHeader, [](const MeasurementPoint& point) {
            return QByteArray(
                point.index() == 0
                    ? "3.7,in range,typed,SN 1,2026-12-14T10:42:07,'=n,b,2026-12-14T10:42:07.120Z"
                    : ",,,SN 1,2026-12-14T10:42:07,,b,");
        });
        const QString file = path("third.csv");
        writeBytes(file, csv);
        QCOMPARE(actions->openReportFile(file), QString());
        const BoardModel& board = guide->board().model();
        QCOMPARE(field(measurementPoints[0])->text(), QStringLiteral("3.7"));
        // The apostrophe before "=n" is taken off, so the note read is "=n".
        QCOMPARE(board.entry(measurementPoints[0]).note, std::u16string(u"=n"));
        // The time is read from the file to the millisecond.
        QCOMPARE(board.entry(measurementPoints[0]).takenAtMs, std::int64_t{1'797'244'927'120});
        for (const MeasurementPoint& point : measurementPoints) {
            QCOMPARE(board.entry(point).diode, UnpoweredReading{});
            QCOMPARE(board.entry(point).resistance, UnpoweredReading{});
        }
        // With no unpowered readings in the file, the board has none unsaved either.
        QVERIFY(!board.unpoweredUnsaved());
    }

    // Anything but a whole Harnvik report is refused with words, and no field changes.
    void otherFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        // Every row starts from one real saved report changed in one place, so each refusal comes
        // from that change alone.
        const QByteArray csv = savedCsv();
        // Split at '\n', each line keeps its '\r', so joining with '\n' rebuilds the file exactly.
        const QList<QByteArray> lines = csv.split('\n');
        const auto joined = [](const QList<QByteArray>& parts) { return parts.join('\n'); };
        QByteArray unknownPin = csv;
        // Pin 9 of IC503 is not a known pin, although the line is otherwise well formed.
        unknownPin.replace("IC503,1,IC503_1", "IC503,9,IC503_9");
        QByteArray wrongComponent = csv;
        // The designator is changed but the field name is kept, so the line names a pin of another
        // component.
        wrongComponent.replace("IC503,1,IC503_1", "IC502,1,IC503_1");
        QList<QByteArray> twice = lines;
        twice[2] = twice[1];
        QList<QByteArray> missing = lines;
        // Removes one pin's line. Only "it lacks pin" is checked, not which pin.
        missing.removeAt(45);
        QByteArray otherReference = csv;
        otherReference.replace(otherReference.lastIndexOf("SN 4711"), 7, "SN 4712");
        QByteArray notUtf8 = csv;
        // The byte 0xFF never occurs in valid UTF-8.
        notUtf8.replace("3.6", "3.\xff");
        QByteArray quoteInside = csv;
        // A bare quote inside an unquoted field.
        quoteInside.replace("3.6", "3\"6");
        QByteArray extraColumn = csv;
        // A comma in the meter's name splits it into two columns, 23 instead of 22.
        extraColumn.replace("Fluke 287", "Fluke,287");
        QByteArray otherBoardNote = csv;
        // Changes one letter of the board note on the last line only.
        otherBoardNote.replace(otherBoardNote.lastIndexOf("water damage"), 12, "water damagE");
        // The time follows the board note on pin 1 of IC503's line. The 14 bytes of ",water
        // damage," are skipped to reach it, and it runs up to the next comma.
        const qsizetype timeAt = csv.indexOf(",water damage,") + 14;
        const QByteArray time = csv.mid(timeAt, csv.indexOf(',', timeAt) - timeAt);
        // Returns a copy of the report with every occurrence of that time text replaced by
        // another.
        const auto withTime = [&](const QByteArray& other) { return QByteArray(csv).replace(time, other); };

        QTest::newRow("another CSV") << QByteArray("name,value\r\na,1\r\n")
                                     << "the header of a Harnvik report";
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")
                               << "it is a PDF, not a CSV report.";
        // Every CR LF becomes a lone CR.
        QTest::newRow("carriage returns alone")
            << QByteArray(csv).replace("\r\n", "\r")
            << "its lines end in a single carriage return, where a Harnvik report's end in a carriage "
               "return and a line feed.";
        QTest::newRow("empty") << QByteArray() << "it is empty";
        QTest::newRow("a UTF-8 byte-order mark")
            << "\xEF\xBB\xBF" + csv
            << "it begins with a UTF-8 byte-order mark, which a Harnvik report does not have.";
        // The length 8 is given explicitly because the literal holds NUL bytes, which would
        // otherwise end the array early.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "c\0o\0m\0",
                                              8)
                                << "it begins with a UTF-16 byte-order mark: it is UTF-16 text";
        // lines[0] is the header with its '\r'. Adding '\n' gives a report with no pin lines at
        // all.
        QTest::newRow("the header alone") << lines[0] + '\n' << "it lacks pin 1 of IC503";
        QTest::newRow("an unknown pin") << unknownPin << "a pin Harnvik does not know (line 2)";
        QTest::newRow("a pin of another component") << wrongComponent << "a pin Harnvik does not know";
        QTest::newRow("the same pin twice") << joined(twice) << "pin 1 of IC503 twice (line 3)";
        QTest::newRow("a pin missing") << joined(missing) << "it lacks pin";
        // Three ways a file is cut short: in the middle, just after "x," inside pin 3's quoted
        // text, and with the final CR LF removed.
        QTest::newRow("cut in a line") << csv.left(csv.size() / 2) << "cut short";
        QTest::newRow("cut inside quotes") << csv.left(csv.indexOf("x,") + 2) << "cut short";
        QTest::newRow("cut before the last line end") << csv.chopped(2) << "cut short";
        QTest::newRow("lines disagree") << otherReference << "disagree about the board (line 46)";
        QTest::newRow("not UTF-8") << notUtf8 << "not UTF-8 text (line 2)";
        QTest::newRow("a quote inside a field") << quoteInside << "a quote inside a field";
        QTest::newRow("a column too many") << extraColumn << "23 columns instead of 22 (line 2)";
        QTest::newRow("board notes disagree") << otherBoardNote << "disagree about the board (line 46)";
        const QString notATime = "the time of pin 1 of IC503 is not a date and time as Harnvik writes it";
        // Each row swaps the valid time for one the reader must refuse: another layout, the first
        // 23 characters without the offset, a day that does not exist, a leading blank, and the
        // epoch itself.
        QTest::newRow("a time of another form") << withTime("14.12.2026 10:42") << notATime;
        QTest::newRow("a time without its offset") << withTime(time.left(23)) << notATime;
        QTest::newRow("a time of no day") << withTime("2026-02-29T10:42:07.120+01:00") << notATime;
        QTest::newRow("a time with a blank") << withTime(' ' + time) << notATime;
        QTest::newRow("a time before any reading") << withTime("1970-01-01T00:00:00.000Z") << notATime;
    }

    void otherFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QString file = path("other.csv");
        writeBytes(file, bytes);
        guide->board().clear();
        // A field and the reference are set before opening, to show that the refusal changes
        // neither.
        field(measurementPoints[5])->setText(QStringLiteral("kept"));
        guide->board().setReference(u"kept");
        const QString said = actions->openReportFile(file);
        // The message starts with the isolated file name, and the problem's words must appear
        // after it.
        QVERIFY2(said.startsWith(isolated(file) + QStringLiteral(" is not a Harnvik report: ")),
                 qPrintable(said));
        QVERIFY2(said.contains(problem), qPrintable(said));
        QCOMPARE(guide->filledFieldCount(), 1);
        QCOMPARE(field(measurementPoints[5])->text(), QStringLiteral("kept"));
        QCOMPARE(actions->reference(), QStringLiteral("kept"));
    }

    // A file over the limit is refused by its size, unread: here a sparse one, which costs no disk.
    void aHugeFileIsRefusedUnread() {
        const QString file = path("huge.csv");
        {
            QFile huge(file);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // resize() extends the file without writing its bytes, so most file systems allot no
            // blocks for it. The size is one byte over the limit.
            QVERIFY(huge.resize(static_cast<qint64>(largestReportBytes) + 1));
        }
        QCOMPARE(actions->openReportFile(file),
                 isolated(file) + QStringLiteral(" cannot be opened as a report: it is larger than 16 MiB."));
        // The reader refuses by size as well, with the same words, when given one byte over the
        // limit in memory.
        QCOMPARE(readReportCsv(std::string(largestReportBytes + 1, 'x')).problem, "it is larger than 16 MiB");
    }

    // Ctrl+O on a named pipe: refused in words at once, and the window goes on; a link to one too.
    // The name's markup is shown as the text it is.
    void aNamedPipeIsRefusedUnread() {
        // The name holds markup, so the test can check that the box shows it as plain text.
        const QString pipe = path("<b>pipe&lt;.csv");
        const QString link = path("link.csv");
        QFile::remove(pipe);
        QFile::remove(link);
        // mkfifo creates the pipe readable and writable by its owner only. Any leftover pipe or
        // link of these names was removed first.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A symbolic link to the pipe, opened directly further on. It is refused with the same
        // words as the pipe.
        QVERIFY(QFile::link(pipe, link));
        guide->board().clear();
        // First dialog: the file dialog, given the pipe's path and accepted with Return.
        answerNextDialog([&pipe](QDialog& dialog) {
            auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(fileName != nullptr);
            fileName->setText(pipe);
            QTest::keyClick(fileName, Qt::Key_Return);
        });
        QString said;
        Qt::TextFormat format = Qt::AutoText;
        // Second dialog: the refusal box. Its text and format are kept so they can be checked once
        // the box has closed.
        answerNextDialog([&said, &format](QDialog& dialog) {
            said = qobject_cast<QMessageBox*>(&dialog)->text();
            format = qobject_cast<QMessageBox*>(&dialog)->textFormat();
            dialog.accept();
        });
        QTest::keySequence(guide.get(), QKeySequence(Qt::CTRL | Qt::Key_O)); // a blocking open never returns
        QCOMPARE(format, Qt::PlainText);
        const QString problem =
            QStringLiteral(" cannot be opened as a report: it is a named pipe (FIFO), not a file.");
        QCOMPARE(said, isolated(pipe) + problem);
        // The link is refused with the same problem, its own name taking the pipe's place.
        QCOMPARE(actions->openReportFile(link), isolated(link) + problem);
        QCOMPARE(guide->filledFieldCount(), 0);
        // Typing into the field after the refusal shows the window still handles input.
        QTest::keyClicks(field(measurementPoints[0]), "3.6"); // the window takes input still
        QCOMPARE(guide->filledFieldCount(), 1);
    }

    // The largest board the limits allow, every text at its limit and of the characters that cost the
    // CSV most (3 bytes of UTF-8, a doubled quote, an apostrophe added), is written and read back whole.
    void theLargestBoardIsReadBack_data() {
        QTest::addColumn<QString>("unit");
        QTest::newRow("U+0001") << QStringLiteral("\u0001");
        QTest::newRow("quotes") << QStringLiteral("\"");
        QTest::newRow("three bytes of UTF-8") << QStringLiteral("\u20AC");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        // Each unit is the costliest case of one kind for the CSV writer: a control character, a
        // quote that is doubled, a three-byte UTF-8 character, a surrogate pair, and an
        // apostrophe.
        QTest::newRow("apostrophes") << QStringLiteral("'");
    }

    void theLargestBoardIsReadBack() {
        QFETCH(QString, unit);
        // filled(n) repeats unit as many whole times as fit in n UTF-16 units and pads the rest
        // with 'x'. For example, n 5 with the two-unit astral gives two of them and one 'x'.
        const auto filled = [&unit](std::size_t length) {
            QString text = unit.repeated(static_cast<qsizetype>(length) / unit.size());
            return (text + QString(static_cast<qsizetype>(length) - text.size(), u'x')).toStdU16String();
        };
        const std::u16string reading = filled(longestReading);
        // toStdString() gives UTF-8, the form the meter's name is kept in.
        const std::string meter = QString::fromStdU16String(filled(longestMeterName)).toStdString();
        // A note keeps no control character: U+0001 in one is a blank.
        const std::u16string note = noteAsKept(filled(longestNote));
        constexpr std::int64_t takenAtMs = 1'797'237'727'120; // 2026-12-14
        // A bare model, not the window, so every pin can be filled directly.
        BoardModel board;
        board.setReference(filled(longestReference));
        board.setBoardNote(note);
        for (const MeasurementPoint& point : measurementPoints) {
            board.setCaptured(point, reading, meter, takenAtMs);
            board.setUnpoweredCaptured(point, ReadingKind::Diode, reading, meter, takenAtMs);
            board.setUnpoweredCaptured(point, ReadingKind::Resistance, reading, meter, takenAtMs);
            board.setNote(point, note);
        }
        // Known-good values of every kind on every pin, for their columns; diode and resistance
        // readings end at the largest reading of any meter.
        std::vector<KnownGoodBoard> good(2);
        // Two known-good boards, each with a value for every kind on every pin. Only the first
        // gets a reference.
        for (KnownGoodBoard& goodBoard : good)
            for (const MeasurementPoint& point : measurementPoints)
                for (const ReadingKindRow& kind : readingKinds)
                    goodBoard.text(point, kind.kind) =
                        kind.kind == ReadingKind::DcVolts ? u"999999999999.999999" : u"9999999999.999999";
        good[0].reference = filled(longestReference);
        board.setKnownGood(KnownGoodSet(good), {});
        QVERIFY(board.boardNote() == note);
        // The longest time, with an offset of its own: 23:59 west.
        const std::string csv = reportCsv(
            makeReport(board, "2026-12-14T10:42:07", [](std::int64_t) { return -(23 * 60 + 59) * 60; }));
        // The text written must not exceed the limit the writer allows, so even the largest board
        // fits.
        QVERIFY(csv.size() <= largestWrittenReportBytes);

        // readReportCsv reads the bytes from memory, without a file.
        const CsvReadBack read = readReportCsv(csv);
        QVERIFY2(read.board.has_value(), read.problem.c_str());
        for (const MeasurementPoint& point : measurementPoints) {
            QVERIFY(read.board->readings[point.index()] == reading);
            QVERIFY(read.board->meters[point.index()] == meter);
            QVERIFY(read.board->notes[point.index()] == note);
            QCOMPARE(read.board->takenAtMs[point.index()], takenAtMs);
            QVERIFY(read.board->diodes[point.index()] == reading);
            QVERIFY(read.board->diodeMeters[point.index()] == meter);
            QVERIFY(read.board->resistances[point.index()] == reading);
            QVERIFY(read.board->resistanceMeters[point.index()] == meter);
        }
        QVERIFY(read.board->reference == filled(longestReference));
        QVERIFY(read.board->boardNote == note);
    }

    // One character over a limit is refused in words, naming the pin and the line.
    void aTextOverItsLimitIsRefused_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a reading")
            << QByteArray("3.6,in range") << QByteArray(longestReading + 1, '3') + ",out of range"
            << "the reading of pin 1 of IC503 is longer than 32767 characters (line 2)";
        QTest::newRow("a meter")
            << QByteArray("Fluke 287") << QByteArray(longestMeterName + 1, 'F')
            << "the meter's name of pin 1 of IC503 is longer than 200 characters (line 2)";
        QTest::newRow("a reference") << QByteArray("SN 4711") << QByteArray(longestReference + 1, 'S')
                                     << "the reference is longer than 200 characters (line 2)";
        QTest::newRow("a note") << QByteArray("probe slipped") << QByteArray(longestNote + 1, 'n')
                                << "the note of pin 1 of IC503 is longer than 500 characters (line 2)";
        QTest::newRow("the board's note") << QByteArray("water damage") << QByteArray(longestNote + 1, 'w')
                                          << "the board note is longer than 500 characters (line 2)";
        QTest::newRow("a diode reading")
            << QByteArray("0.512,UNI-T") << QByteArray(longestReading + 1, '5') + ",UNI-T"
            << "the diode reading of pin 1 of IC503 is longer than 32767 characters (line 2)";
        // The diode's meter, the resistance reading and the resistance's meter are adjacent on pin
        // 0's line. Matching all three replaces only the resistance's meter.
        QTest::newRow("a resistance reading's meter")
            << QByteArray("UNI-T,1.2k,Brymen") << "UNI-T,1.2k," + QByteArray(longestMeterName + 1, 'B')
            << "the resistance reading's meter of pin 1 of IC503 is longer than 200 characters (line 2)";
    }

    void aTextOverItsLimitIsRefused() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, problem);
        // replace() changes every occurrence of from. The reader stops at the first line with a
        // text over its limit.
        const QByteArray bytes = savedCsv().replace(from, to);
        const CsvReadBack read =
            readReportCsv(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // No board is returned, only the problem's words.
        QVERIFY(!read.board.has_value());
        QCOMPARE(QString::fromStdString(read.problem), problem);
    }

    // A report of the first version, seven columns, had an apostrophe only before a non-reading that
    // a spreadsheet would take for a formula; that one is taken off, any other stays.
    void firstVersionReportsAreReadByTheirRule_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("text");
        QTest::newRow("a reading") << QByteArray("3.6") << "3.6";
        QTest::newRow("a negative reading") << QByteArray("-0.5") << "-0.5";
        QTest::newRow("a protected formula") << QByteArray("'=1+1") << "=1+1";
        QTest::newRow("a protected minus") << QByteArray("'-x") << "-x";
        QTest::newRow("a protected tab") << QByteArray("\"'\tx\"") << "\tx";
        QTest::newRow("an apostrophe of its own") << QByteArray("'x") << "'x";
        QTest::newRow("an apostrophe before a reading") << QByteArray("'-0.5") << "'-0.5";
        // Millivolts were no reading then, so a minus before them was protected.
        QTest::newRow("protected millivolts") << QByteArray("'-5mV") << "-5mV";
        QTest::newRow("protected millivolts, blanks") << QByteArray("'-5 mv ") << "-5 mv ";
        QTest::newRow("quoted") << QByteArray("\"a,\"\"b\"\"\"") << "a,\"b\"";
        QTest::newRow("blank") << QByteArray() << "";
    }

    void firstVersionReportsAreReadByTheirRule() {
        QFETCH(QByteArray, written);
        QFETCH(QString, text);
        // First-version lines end after the reading: "1" on every pin except index 7, which gets
        // the written text, each followed by a trailing comma.
        const QByteArray csv = handMadeReport(firstCsvHeader, [&written](const MeasurementPoint& point) {
            return (point.index() == 7 ? written : QByteArray("1")) + ',';
        });
        const CsvReadBack read =
            readReportCsv(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())));
        QVERIFY2(read.board.has_value(), read.problem.c_str());
        // Pin 7 is read by the first version's rule, and pin 8 keeps "1". That version has no
        // meter or reference, so both come back empty.
        QCOMPARE(read.board->readings[7], text.toStdU16String());
        QCOMPARE(read.board->readings[8], std::u16string(u"1"));
        QCOMPARE(read.board->meters[7], std::string());
        QCOMPARE(read.board->reference, std::u16string());
    }

    // A reading's time is written as Qt writes an instant at that offset, and read back as Qt reads
    // it, to the millisecond: an offset's seconds (as some zones had long ago) are left out of both.
    void timesAreWrittenAsQtWritesThem_data() {
        // Columns: the instant in ms, the offset in seconds that is written, and the whole minutes
        // Qt's form uses.
        QTest::addColumn<qint64>("atMs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("minutesOfOffset");
        const qint64 december = 1'797'237'727'120;
        QTest::newRow("Central Europe") << december << 3600 << 60;
        QTest::newRow("UTC") << december << 0 << 0;
        QTest::newRow("New York") << december << -5 * 3600 << -300;
        QTest::newRow("India") << december << 19800 << 330;
        QTest::newRow("Chatham, across midnight") << december << 13 * 3600 + 45 * 60 << 825;
        QTest::newRow("a day short of a day west") << december << -(23 * 3600 + 59 * 60) << -1439;
        // An offset of 3617 seconds is written as 60 minutes, the same as Qt's form: the 17
        // seconds are dropped.
        QTest::newRow("an offset with seconds") << december << 3600 + 17 << 60;
        // One millisecond after the epoch at an offset west, so the local time falls on the day
        // before.
        QTest::newRow("just after the epoch, west") << qint64{1} << -3600 << -60;
        QTest::newRow("a leap day") << qint64{1'835'395'200'000} << 0 << 0; // 2028-02-29
        QTest::newRow("the last day before 9999") << qint64{253'370'678'399'999} << 0 << 0;
    }

    void timesAreWrittenAsQtWritesThem() {
        QFETCH(qint64, atMs);
        QFETCH(int, offset);
        QFETCH(int, minutesOfOffset);
        // Qt's own text for the same instant and whole-minute offset is what the writer must
        // produce.
        const QDateTime asQt = QDateTime::fromMSecsSinceEpoch(atMs, Qt::OffsetFromUTC, minutesOfOffset * 60);
        const std::string text = isoTimeText(atMs, offset);
        QCOMPARE(QString::fromStdString(text), asQt.toString(Qt::ISODateWithMs));
        // Reading back gives the exact instant, and Qt reads the same text to the same instant.
        QCOMPARE(instantOfIsoTime(text), std::optional<std::int64_t>(atMs));
        QCOMPARE(QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs).toMSecsSinceEpoch(),
                 atMs);
    }

    // What is no time a reading can have is neither written nor read; the other forms of ISO 8601
    // that the reader takes mean what Qt takes them to mean.
    void otherTimesAreNeitherWrittenNorRead() {
        // Zero, a negative instant and one past the last the writer takes all give an empty text.
        // So does an offset of a whole day, on the line below.
        for (const qint64 atMs : {qint64{0}, qint64{-1}, qint64{253'370'678'400'000}})
            QCOMPARE(isoTimeText(atMs, 0), std::string());
        QCOMPARE(isoTimeText(1'797'237'727'120, 24 * 3600), std::string());
        // Accepted forms without milliseconds, with Z, or with a negative half-hour offset must
        // give the instant Qt gives.
        for (const char* taken :
             {"2026-12-14T10:42:07Z", "2026-12-14T10:42:07.120Z", "2026-12-14T10:42:07-01:30"})
            QCOMPARE(
                instantOfIsoTime(taken),
                std::optional<std::int64_t>(
                    QDateTime::fromString(QLatin1StringView(taken), Qt::ISODateWithMs).toMSecsSinceEpoch()));
        // Each refused text differs from an accepted one in one way. These include missing parts,
        // too few or too many digits, fields out of range, a day that does not exist, a compact
        // offset, a trailing blank, a sign before the year, or an instant outside the range.
        for (const char* refused : {"",
                                    "2026-12-14",
                                    "2026-12-14T10:42:07",
                                    "2026-12-14T10:42:07.12Z",
                                    "2026-12-14T10:42:07.1200Z",
                                    "2026-12-14 10:42:07Z",
                                    "2026-12-14T24:00:00Z",
                                    "2026-12-14T10:60:00Z",
                                    "2026-12-14T10:42:60Z",
                                    "2026-13-14T10:42:07Z",
                                    "2026-00-14T10:42:07Z",
                                    "2026-12-32T10:42:07Z",
                                    "2027-02-29T10:42:07Z",
                                    "2026-12-14T10:42:07+24:00",
                                    "2026-12-14T10:42:07+01:60",
                                    "2026-12-14T10:42:07+0100",
                                    "2026-12-14T10:42:07+01:00 ",
                                    "+2026-12-14T10:42:07Z",
                                    "1970-01-01T00:00:00.000Z",
                                    "1969-12-31T23:59:59.999Z",
                                    "9999-06-01T00:00:00.000Z",
                                    "2026-12-14T1a:42:07Z"})
            QVERIFY2(!instantOfIsoTime(refused).has_value(), refused);
    }

    // Every write that fails stops the save: no byte short of the whole is ever accepted.
    void aWriteThatFailsIsNeverAccepted_data() {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("written");
        QTest::newRow("no room") << qint64{0} << false;
        QTest::newRow("one byte") << qint64{1} << false;
        // 9999 of 10000 bytes: a short write that the last byte cannot follow.
        QTest::newRow("one byte short") << qint64{9999} << false;
        QTest::newRow("room for all") << qint64{10000} << true;
    }

    void aWriteThatFailsIsNeverAccepted() {
        QFETCH(qint64, room);
        QFETCH(bool, written);
        FillingDevice device(room);
        // writeAll returns true only when every byte has been taken.
        QCOMPARE(writeAll(device, QByteArray(10000, 'x')), written);
    }

    // On a full file system (a 64 KiB tmpfs mounted here): the save says why, nothing is moved into
    // place, an older file of that name stays, and no temporary file is left.
    void aSaveOntoAFullDiskLeavesNothing_data() {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<int>("readingLength");
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<bool>("printed"); // through Print, to the print-to-file printer
        QTest::newRow("CSV, full") << true << qint64{0} << 3 << false << false;
        // A 12000-character reading makes the CSV larger than the 8 KiB left.
        QTest::newRow("CSV, 8 KiB free, a long reading") << true << qint64{8192} << 12000 << false << false;
        QTest::newRow("CSV over an older report") << true << qint64{8192} << 12000 << true << false;
        QTest::newRow("PDF, full") << false << qint64{0} << 3 << false << false;
        // With 8 KiB free, the row still expects a failure even for a three-character reading.
        QTest::newRow("PDF, 8 KiB free") << false << qint64{8192} << 3 << true << false;
        QTest::newRow("printed to a file, full") << false << qint64{0} << 3 << false << true;
    }

    void aSaveOntoAFullDiskLeavesNothing() {
        QFETCH(bool, csv);
        QFETCH(qint64, free);
        QFETCH(int, readingLength);
        QFETCH(bool, olderFile);
        QFETCH(bool, printed);
        QTemporaryDir mountPoint;
        const QString disk = mountPoint.path();
        // Mounting needs root rights. Without them the row is skipped, not failed.
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), disk}) != 0)
            QSKIP("no tmpfs can be mounted here (mounting needs root)");
        // Unmounts on every return, failures included, so the tmpfs never outlives the row.
        const auto unmount = qScopeGuard([&disk] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        const QString target = disk + (csv ? QStringLiteral("/r.csv") : QStringLiteral("/r.pdf"));
        // The older file is written before the disk is filled, so it is already there when space
        // runs out.
        if (olderFile)
            writeBytes(target, "older");
        {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // Writes 4 KiB blocks until free space is at or below the row's figure, or a write or
            // flush fails. The filler closes at the end of the block.
            while (QStorageInfo(disk).bytesFree() > free && filler.write(block) == block.size() &&
                   filler.flush()) {
            }
        }
        guide->board().clear();
        // The reading's length sets how large the report is: 3 characters or 12000.
        field(measurementPoints[0])->setText(QString(readingLength, u'7'));
        QString said;
        if (printed) {
            answerNextDialog([&target](QDialog& dialog) {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
                QVERIFY(name != nullptr);
                name->setText(target);
                dialog.accept();
            });
            answerNextDialog([&said](QDialog& dialog) {
                said = qobject_cast<QMessageBox*>(&dialog)->text();
                dialog.accept();
            });
            // printReport opens the print dialog and then the refusal box, answered by the two
            // handlers queued above.
            actions->printReport();
        } else {
            said = actions->save({target, csv ? ReportFormat::Csv : ReportFormat::Pdf});
        }
        // The message names the target, isolated, and carries the system's words for a full disk.
        QVERIFY2(said.startsWith(QStringLiteral("The report could not be saved to ") + isolated(target) +
                                 QStringLiteral(": ")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("No space left on device")), qPrintable(said));
        // The target exists only if it did before, and then it still holds its old bytes.
        QCOMPARE(QFileInfo::exists(target), olderFile);
        if (olderFile)
            QCOMPARE(fileBytes(target), QByteArray("older"));
        // Only the filler and any older file remain, so no temporary file from the save is left in
        // the folder.
        QCOMPARE(QDir(disk).entryList(QDir::Files),
                 olderFile ? (QStringList{QStringLiteral("filler"), QFileInfo(target).fileName()})
                           : QStringList{QStringLiteral("filler")});
        // Nothing was saved, so Clear still counts the reading as unsaved.
        QCOMPARE(guide->board().model().unsavedCount(), 1);
    }
};

QTEST_MAIN(ReadBackTest)
#include "read_back_test.moc"
