// The recovery file's reader and writer over tables of texts and broken files, and the keeper in
// the real window: when it writes, when it deletes, what a start offers back.
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "window/application.h"
#include "window/dialogs.h"
#include "window/main_window.h"
#include "window/recovery_file.h"
#include "window/recovery_keeper.h"
#include "window/regular_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace harnvik;

namespace {

// A fixed time down to the millisecond; the round trips compare whole Recovery values built from
// it, and the offer question shows it only to the minute.
const QDateTime someTime(QDate(2026, 12, 14), QTime(10, 42, 7, 120));

// Three fields: the first and last take `text`, the middle one keeps its own reading and is the
// only one with a meter, so a changed text must come back in two places.
Recovery sample(const QString& text = QStringLiteral("3.6"),
                const QString& reference = QStringLiteral("SN 4711")) {
    // In order: the last change, the reference, then each field as name, reading and meter, the
    // same order RecoveredField is built in further down.
    return {
        someTime,
        reference,
        {{QStringLiteral("IC503_1"), text, QString()},
         {QStringLiteral("IC503_3"), QStringLiteral("0.1"), QStringLiteral("Agilent Technologies 34405A")},
         {QStringLiteral("Q304_3"), text, QString()}}};
}

// The writer's own bytes for the sample. The refusal tests edit them by substring, so they rely on
// spellings such as "version":1 and "text":"0.1" appearing in this output.
QByteArray sampleJson() {
    return recoveryJson(sample());
}

// A text of `length` UTF-16 code units made of `unit` repeated; an astral unit counts two.
QString repeated(const QString& unit, std::size_t length) {
    // Whole copies of `unit` first, by integer division. For example, length 5 with an astral unit
    // (two code units) gives 5 / 2 = 2 copies, which is 4 units.
    QString text = unit.repeated(static_cast<qsizetype>(length) / unit.size());
    // Pads the rest with 'x', one unit in the example above, so the total is exactly `length` and
    // no surrogate pair is split.
    return text + QString(static_cast<qsizetype>(length) - text.size(), u'x');
}

// The largest board the limits allow: every field, its meter and the reference at their limits.
Recovery largestBoard(const QString& unit) {
    // The reference starts at its limit and the list of fields starts empty.
    Recovery board{someTime, repeated(unit, longestReference), {}};
    // One field for each measurement point, with both its reading and its meter name at their
    // limits.
    for (const MeasurementPoint& point : measurementPoints)
        board.fields.push_back({QString::fromLatin1(point.field()), repeated(unit, longestReading),
                                repeated(unit, longestMeterName)});
    return board;
}

// A named pipe at `path`: opening it to read would wait for a writer for ever.
bool makeFifo(const QString& path) {
    // Owner read and write only; mkfifo returns 0 on success, and the path is converted with the
    // file system's encoding.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Takes the bytes by value so sampleJson()'s result can be edited in place; every occurrence of
// `from` is replaced, not only the first.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(from, to);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // The file is closed when `file` goes out of scope, before the caller reads it.
    QFile file(path);
    // A failed check here leaves this helper only; the test is marked failed while its caller goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing the count written against the size catches a write that was cut short.
    QCOMPARE(file.write(bytes), bytes.size());
}

// Answers the next message box with a key, or by clicking the button of that text, and keeps its
// text and object name.
struct DialogAnswer {
    // The box's message, compared word for word by some tests.
    QString text;
    // The box's object name, such as "recoveryQuestion" or "recoveryRefused", which tells which
    // box was shown.
    QString name;
};
// The handler keeps a reference to `answer`, so `answer` must outlive the dialog; each test's
// local variable does, because the box opens inside the keeper call that follows.
void answerNextBox(DialogAnswer& answer, Qt::Key key, const QString& button = {}) {
    answerNextDialog([&answer, key, button](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box != nullptr);
        // Recorded before the box is answered, while its text is still there to read.
        answer = {box->text(), box->objectName()};
        // With no button text, the key answers the box; Return takes the default button.
        if (button.isEmpty())
            QTest::keyClick(box, key);
        // Matches on the whole button text, so "Discard" must be a button's exact label; if no
        // label matches, no button is clicked.
        for (QAbstractButton* each : box->buttons())
            if (each->text() == button)
                each->click();
    });
}

} // namespace

// Each test runs against a new main window and keeper over the same temporary folder, which init
// empties first.
class RecoveryTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // The keeper is created together with each window and is used only while that window lives.
    std::unique_ptr<MainWindow> guide;
    RecoveryKeeper* keeper = nullptr;

    // Null when the window has no line edit of that object name.
    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    // Only the folder's files, sorted by name; the recovery file and its lock show up here as two
    // entries.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    // The window from the previous test is destroyed only when the new one replaces it.
    void newGuide() {
        guide = std::make_unique<MainWindow>();
        keeper = new RecoveryKeeper(*guide, guide->board(), folder.path());
    }

private slots:
    // Runs once, before every test.
    void initTestCase() { prepareApplication(); }

    // The temporary folder lasts the whole run, so what one test leaves behind would otherwise
    // reach the next.
    void init() {
        QVERIFY(folder.isValid());
        // System is needed to list pipes, sockets and dangling links, which the tests below
        // create.
        for (const QString& name :
             QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (!QFile::remove(folder.filePath(name)))
                QDir(folder.filePath(name)).removeRecursively();
        // The keeper starts only after the folder is empty, so it never finds leftovers from an
        // earlier test.
        newGuide();
    }

    // Destroying the window ends its keeper's work before init clears the folder.
    void cleanup() { guide.reset(); }

    void whatIsWrittenIsReadBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks and a comma") << QStringLiteral("  3,6 V ");
        // The literal characters quote, backslash, quote, backslash, u, 0, 0, 0, 0: text that
        // looks like a JSON escape but must come back as written.
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"\\\"\\u0000");
        QTest::newRow("control characters") << QStringLiteral("\u0001\t\r\n\u007F");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        // Unpaired and so not encodable as valid UTF-8; the test still expects it back unchanged.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF1");
        // A NUL at the start; a C-string reader would stop there and lose the "x".
        QTest::newRow("a NUL") << QString(QChar(0)) + QStringLiteral("x");
        QTest::newRow("a reading at its limit") << QString(static_cast<qsizetype>(longestReading), u'7');
    }

    void whatIsWrittenIsReadBackExactly() {
        QFETCH(QString, text);
        const QString path = folder.filePath(QStringLiteral("r.json"));
        // The reference has its own, shorter limit, so the row at the reading limit passes only
        // its first characters as the reference.
        const QString reference = text.left(static_cast<qsizetype>(longestReference));
        // An empty string from the writer means the write succeeded.
        QCOMPARE(writeRecoveryFile(path, sample(text, reference)), QString());
        const RecoveryRead read = readRecoveryFile(path);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QCOMPARE(*read.recovery, sample(text, reference));
    }

    // The writer's worst: each character as JSON escapes it longest (a control character, 6 bytes),
    // a quote, an astral character; every text at its limit. The reader takes all of it.
    void theLargestBoardIsReadBack_data() {
        QTest::addColumn<QString>("unit");
        // Six bytes in the file for a single character: the longest form any one UTF-16 unit
        // takes.
        QTest::newRow("U+0001, written \\u0001") << QStringLiteral("\u0001");
        QTest::newRow("quotes") << QStringLiteral("\"");
        QTest::newRow("backslashes") << QStringLiteral("\\");
        // Four UTF-8 bytes for two code units.
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        // The longest UTF-8 form of a single unit that JSON does not escape.
        QTest::newRow("three bytes of UTF-8") << QStringLiteral("\u20AC");
    }

    void theLargestBoardIsReadBack() {
        QFETCH(QString, unit);
        const Recovery board = largestBoard(unit);
        const QString path = folder.filePath(QStringLiteral("largest.json"));
        QCOMPARE(writeRecoveryFile(path, board), QString());
        // Even the worst case stays within the size bound the writer is held to.
        QVERIFY(QFileInfo(path).size() <= largestWrittenRecoveryBytes);
        const RecoveryRead read = readRecoveryFile(path);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QVERIFY(*read.recovery == board);
    }

    // A text at its limit in a file is read; one character more is refused in words.
    void aTextOverItsLimitIsRefused_data() {
        QTest::addColumn<QByteArray>("from"); // in the sample's JSON
        QTest::addColumn<QByteArray>("key");  // written before the text, when `from` holds it
        QTest::addColumn<QByteArray>("unit"); // one character as JSON writes it
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("problem");
        const auto reading = static_cast<qsizetype>(longestReading);
        // The reading "0.1" of IC503_3 is rewritten together with its key and quotes; with `key`
        // set, withLength adds the closing quote back.
        QTest::newRow("a reading") << QByteArray("\"text\":\"0.1\"") << QByteArray("\"text\":\"")
                                   << QByteArray("1") << reading
                                   << "the reading of field IC503_3 is longer than 32767 characters";
        QTest::newRow("a reading of escapes")
            << QByteArray("\"text\":\"0.1\"") << QByteArray("\"text\":\"") << QByteArray("\\u0001") << reading
            << "the reading of field IC503_3 is longer than 32767 characters";
        // With no key, only the inside of the reference's existing quotes is replaced.
        QTest::newRow("a reference") << QByteArray("SN 4711") << QByteArray() << QByteArray("S")
                                     << static_cast<qsizetype>(longestReference)
                                     << "the reference is longer than 200 characters";
        // Each escaped quote is two bytes in the file and one character when read.
        QTest::newRow("a meter") << QByteArray("Agilent Technologies 34405A") << QByteArray()
                                 << QByteArray("\\\"") << static_cast<qsizetype>(longestMeterName)
                                 << "the meter's name of field IC503_3 is longer than 200 characters";
    }

    void aTextOverItsLimitIsRefused() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, unit);
        QFETCH(qsizetype, limit);
        QFETCH(QString, problem);
        // For example, length 3 in the first row turns "text":"0.1" into "text":"111".
        const auto withLength = [&](qsizetype length) {
            return replaced(sampleJson(), from, key + unit.repeated(length) + (key.isEmpty() ? "" : "\""));
        };
        // Exactly the limit is accepted.
        const RecoveryRead atLimit = readRecoveryJson(withLength(limit));
        QVERIFY2(atLimit.recovery.has_value(), qPrintable(atLimit.problem));
        // One character more must fail with this exact problem text.
        const RecoveryRead over = readRecoveryJson(withLength(limit + 1));
        QVERIFY(!over.recovery.has_value());
        QCOMPARE(over.problem, problem);
    }

    // Refused whole, in words: nothing of such a file is restored.
    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QByteArray json = sampleJson();
        // A complete copy of the first field, put at the head of the list for the row that names
        // IC503_1 twice.
        const QByteArray field = "{\"name\":\"IC503_1\",\"text\":\"3.6\"}";
        QTest::newRow("empty") << QByteArray() << "damaged or cut short";
        // Losing the last three bytes leaves JSON that does not close.
        QTest::newRow("cut short") << json.left(json.size() - 3) << "damaged or cut short";
        // The extra bracket leaves the brackets unbalanced, so the bytes do not parse at all.
        QTest::newRow("damaged") << replaced(json, "\"fields\":[", "\"fields\":[[") << "damaged or cut short";
        // Bytes that are not valid UTF-8, placed inside the reference's string.
        QTest::newRow("not UTF-8") << replaced(json, "SN 4711", "SN \xff\xfe") << "damaged or cut short";
        // Valid JSON of the wrong shape gets a different problem than bytes that do not parse.
        QTest::newRow("another JSON") << QByteArray("{\"a\":1}") << "not a Harnvik recovery file";
        QTest::newRow("a JSON array") << QByteArray("[1,2]") << "not a Harnvik recovery file";
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << "damaged or cut short";
        // The bytes put a direction mark before the name; the problem text shows the name between
        // isolate marks, so the mark stays inside them.
        QTest::newRow("a field's name with a direction mark") << replaced(json, "IC503_3",
                                                                          "\xE2\x80\xAE"
                                                                          "IC503_3")
                                                              << "does not have (\u2068\u202EIC503_3\u2069)";
        QTest::newRow("a later version")
            << replaced(json, "\"version\":1", "\"version\":2") << "later Harnvik (version 2)";
        // Only a whole number counts as a version.
        QTest::newRow("a fractional version")
            << replaced(json, "\"version\":1", "\"version\":1.5") << "no valid version";
        // A misspelt key means no version is found.
        QTest::newRow("no version") << replaced(json, "\"version\":1", "\"versio\":1") << "no valid version";
        // The key names are matched with their case, so a changed case means a missing key.
        QTest::newRow("no time") << replaced(json, "\"lastChange\"", "\"lastchange\"")
                                 << "time of the last change";
        QTest::newRow("no reference")
            << replaced(json, "\"reference\":\"SN 4711\"", "\"reference\":4711") << "no reference";
        // "fields" is now a string, and the list moves under another key.
        QTest::newRow("fields not a list")
            << replaced(json, "\"fields\":[", "\"fields\":\"x\",\"f\":[") << "no list of fields";
        QTest::newRow("a field without a text")
            << replaced(json, "\"text\":\"0.1\"", "\"txt\":\"0.1\"") << "not a name with a text";
        QTest::newRow("a number for a text")
            << replaced(json, "\"text\":\"0.1\"", "\"text\":0.1") << "not a name with a text";
        QTest::newRow("an unknown field")
            << replaced(json, "IC503_3", "IC503_9") << "does not have (\u2068IC503_9\u2069)";
        // A control of the window, but not a reading field.
        QTest::newRow("a picture's name")
            << replaced(json, "IC503_3", "Picture1") << "does not have (\u2068Picture1\u2069)";
        // Only the start of the problem is checked for this row.
        QTest::newRow("a name of a megabyte")
            << replaced(json, "IC503_3", QByteArray(1 << 20, 'I')) << "does not have";
        // Refused by the meter's length limit rather than by its size.
        QTest::newRow("a meter of a megabyte")
            << replaced(json, "Agilent Technologies 34405A", QByteArray(1 << 20, 'A'))
            << "the meter's name of field IC503_3 is longer than 200 characters";
        QTest::newRow("the same field twice")
            << replaced(json, "\"fields\":[", "\"fields\":[" + field + ',') << "names field IC503_1 twice";
    }

    void brokenFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        // Reads the bytes directly, with no file involved.
        const RecoveryRead read = readRecoveryJson(bytes);
        QVERIFY(!read.recovery.has_value());
        // The rows give only part of each problem, so a match anywhere in the text is enough.
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    }

    void aFileOverTheLimitIsRefusedUnread() {
        const QString path = folder.filePath(QStringLiteral("huge.json"));
        {
            // The scope closes the file before it is read back.
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // One byte over the limit; all zeros, since only the size is meant to be checked,
            // before any reading.
            QVERIFY(huge.resize(largestRecoveryBytes + 1));
        }
        QCOMPARE(readRecoveryFile(path).problem, QStringLiteral("it is larger than 16 MiB"));
    }

    // Only a regular file, after following links, is opened; a pipe would block the start for good.
    void whatIsNoFileIsRefusedUnread_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem"); // empty: read
        QTest::newRow("a named pipe") << "fifo"
                                      << "it is a named pipe (FIFO), not a file";
        QTest::newRow("a link to a named pipe") << "link-to-fifo"
                                                << "it is a named pipe (FIFO), not a file";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder, not a file";
        QTest::newRow("a link to a folder") << "link-to-folder"
                                            << "it is a folder, not a file";
        QTest::newRow("a socket") << "socket"
                                  << "it is a socket, not a file";
        QTest::newRow("a link to a device") << "link-to-device"
                                            << "it is a device, not a file";
        // The system's own reason is added in parentheses.
        QTest::newRow("a dangling link") << "dangling"
                                         << "it cannot be read (No such file or directory)";
        // A link to a regular file is followed, and the file's bytes are read.
        QTest::newRow("a link to a file") << "link-to-file" << QString();
    }

    void whatIsNoFileIsRefusedUnread() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        const auto at = [this](const char* entry) { return folder.filePath(QLatin1StringView(entry)); };
        // Every kind of entry is made on each run; init removes them all before the next test.
        QVERIFY(makeFifo(at("fifo")));
        QVERIFY(QDir().mkdir(at("folder")));
        writeBytes(at("file"), sampleJson());
        QVERIFY(QFile::link(at("fifo"), at("link-to-fifo")));
        QVERIFY(QFile::link(at("folder"), at("link-to-folder")));
        // A character device; reading it would never reach an end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("link-to-device")));
        QVERIFY(QFile::link(at("nothing"), at("dangling")));
        QVERIFY(QFile::link(at("file"), at("link-to-file")));
        // An AF_UNIX socket makes a file system entry only once it is bound.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(at("socket"));
        // The address was zeroed, and at most sun_path's size less one byte is copied, so a
        // terminating zero always remains.
        std::copy_n(socketPath.constData(),
                    std::min<qsizetype>(socketPath.size(), sizeof address.sun_path - 1), address.sun_path);
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

        // The reader, with the same size limit the recovery file uses.
        const FileRead read = readRegularFile(folder.filePath(name), largestRecoveryBytes);
        ::close(listening);
        QDir(at("folder")).removeRecursively();
        QCOMPARE(read.problem, problem);
        // Bytes are present exactly when there is no problem.
        QCOMPARE(read.bytes.has_value(), problem.isEmpty());
        if (read.bytes)
            QCOMPARE(*read.bytes, sampleJson());
    }

    // A pipe, a folder or a link to either among the left files is passed over without a word, and
    // the real file beside them is offered.
    void leftEntriesThatAreNoFilesAreSkipped() {
        const auto at = [this](const char* entry) { return folder.filePath(QLatin1StringView(entry)); };
        // Each entry is named like a left recovery file, so the keeper looks at all of them.
        QVERIFY(makeFifo(at("recovery-fifo.json")));
        QVERIFY(QFile::link(at("recovery-fifo.json"), at("recovery-link-to-fifo.json")));
        QVERIFY(QDir().mkdir(at("recovery-folder.json")));
        QVERIFY(QFile::link(at("recovery-folder.json"), at("recovery-link-to-folder.json")));
        QCOMPARE(writeRecoveryFile(at("recovery-left.json"), sample()), QString());
        DialogAnswer asked;
        // Only one question is expected, for the one real file among them.
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries(); // a pipe opened to read would block here
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        // The sample's three fields were restored from the real file.
        QCOMPARE(guide->filledFieldCount(), 3);
        // The entries that are not files stay where they are; none is set aside with ".refused",
        // as a broken file is.
        QVERIFY(QFileInfo(at("recovery-fifo.json")).exists());
        QVERIFY(QFileInfo(at("recovery-link-to-fifo.json")).isSymLink());
        QVERIFY(!QFileInfo::exists(at("recovery-fifo.json.refused")));
        QDir(at("recovery-folder.json")).removeRecursively();
    }

    // Typing, a capture, Ctrl+Z and Clear are each kept within a second; Clear deletes the file.
    void eachChangeIsKeptWithinASecond() {
        // Nothing is written before the first change.
        QVERIFY(files().isEmpty());
        QTest::keyClicks(field("IC503_1"), "3,6");
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 2, 1000); // the file and its lock
        // The second point, whose field is IC503_2, gets a reading and a meter name.
        guide->board().capture(measurementPoints[1], QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        guide->board().setReference(u"SN 4711");
        // An unreadable file gives an empty Recovery, so the timed checks retry instead of failing
        // on the first read.
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        // The typed IC503_1 and the captured IC503_2.
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{2}, 1000);
        QCOMPARE(kept().fields[1], (RecoveredField{QStringLiteral("IC503_2"), QStringLiteral("3.7"),
                                                   QStringLiteral("Fluke 287")}));
        QCOMPARE(kept().reference, QStringLiteral("SN 4711"));
        // Undo empties the typed field, so that field is no longer kept.
        field("IC503_1")->undo();
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{1}, 1000);
        // An empty board keeps nothing, so the file and its lock both go.
        guide->board().clear();
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList(), 1000);
    }

    // The keeper sees the board, not the fields: each change of the board alone, with nothing else
    // scheduled before it, reaches the file.
    void eachChangeOfTheBoardAloneIsKept_data() {
        // 0 captures, 1 restores, and 2 sets only the reference.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("meter");
        QTest::addColumn<QString>("reference");
        QTest::newRow("a capture") << 0 << QStringLiteral("3.7") << QStringLiteral("Fluke 287") << QString();
        QTest::newRow("a restore") << 1 << QStringLiteral("3.8") << QStringLiteral("practice meter")
                                   << QString();
        // The reading stays as typed, and the meter stays empty.
        QTest::newRow("the reference alone")
            << 2 << QStringLiteral("3,6") << QString() << QStringLiteral("SN 4711");
    }
    void eachChangeOfTheBoardAloneIsKept() {
        QFETCH(int, change);
        QFETCH(QString, reading);
        QFETCH(QString, meter);
        QFETCH(QString, reference);
        // Typing first makes the file exist with a known content.
        QTest::keyClicks(field("IC503_1"), "3,6");
        keeper->writeNow(); // nothing is left waiting to be written
        keeper->finishWriting();
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        QCOMPARE(kept().fields.size(), std::size_t{1});
        const MeasurementPoint& pin1 = measurementPoints[0];
        // Each row changes the board directly, not through a field, since the keeper follows the
        // board.
        if (change == 0)
            guide->board().capture(pin1, reading, meter);
        else if (change == 1)
            guide->board().restore(pin1, reading, meter.toStdString());
        else
            guide->board().setReference(reference.toStdU16String());
        // Gives an empty field while the file cannot be read, so the timed check can retry.
        const auto firstKept = [&kept] {
            const Recovery recovery = kept();
            return recovery.fields.empty() ? RecoveredField{} : recovery.fields.front();
        };
        QTRY_COMPARE_WITH_TIMEOUT(firstKept(), (RecoveredField{QStringLiteral("IC503_1"), reading, meter}),
                                  1000);
        // Empty for the capture and restore rows, which set no reference.
        QTRY_COMPARE_WITH_TIMEOUT(kept().reference, reference, 1000);
        guide->board().clear();
        // Clearing the board also removes the files, so each row ends with an empty folder.
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList(), 1000);
    }

    // What a capture brings in is held to the limits, so that the file it writes is read back: a
    // meter that names itself at length, a reading and a reference longer than their fields.
    void whatComesInIsHeldToTheLimits() {
        // 1513 characters, longer than the meter's limit.
        const QString longName = QStringLiteral("Agilent ") + QString(1505, u'X');
        // A reading of 40000 characters, over the reading's limit.
        guide->board().capture(measurementPoints[0], QString(40000, u'3'), longName);
        // A reference of 1000 characters, over its limit.
        guide->board().setReference(std::u16string(1000, u'R'));
        keeper->writeNow();
        keeper->finishWriting();
        const RecoveryRead read = readRecoveryFile(keeper->path());
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        // The reading is cut to exactly its limit, with no mark.
        QCOMPARE(read.recovery->fields.front().text, QString(static_cast<qsizetype>(longestReading), u'3'));
        // The meter's name keeps one character fewer than its limit and ends in an ellipsis, so it
        // is at the limit in total; with a limit of 200, that is 199 characters and the ellipsis.
        QCOMPARE(read.recovery->fields.front().meter,
                 longName.left(static_cast<qsizetype>(longestMeterName) - 1) + QChar(0x2026));
        // The reference is cut to its limit, also with no mark.
        QCOMPARE(read.recovery->reference, QString(static_cast<qsizetype>(longestReference), u'R'));
    }

    // A meter's name goes into the file character for character, also one that begins with a byte
    // order mark, which a plain conversion from UTF-8 would drop.
    void aMetersNameIsKeptExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFFluke 287");
        // A name that is nothing but the mark.
        QTest::newRow("only a byte order mark") << QStringLiteral("\uFEFF");
        QTest::newRow("accents and an astral character") << QString::fromUtf16(u"Mètre \U0001F50B");
    }

    void aMetersNameIsKeptExactly() {
        QFETCH(QString, name);
        guide->board().capture(measurementPoints[0], QStringLiteral("3.6"), name);
        keeper->writeNow();
        keeper->finishWriting();
        const RecoveryRead read = readRecoveryFile(keeper->path());
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        // The name must come back whole, including a leading byte order mark.
        QCOMPARE(read.recovery->fields.front().meter, name);
    }

    void aNormalCloseDeletesTheFile() {
        // The window is shown and then closed, as a normal end would close it.
        guide->show();
        QTest::keyClicks(field("IC503_1"), "3.6");
        keeper->writeNow();
        keeper->finishWriting();
        // The recovery file and its lock.
        QCOMPARE(files().size(), 2);
        guide->close();
        // A normal close leaves neither of them behind.
        QCOMPARE(files(), QStringList());
    }

    void aFileThatCannotBeWrittenIsSaidOnce() {
        // A plain file where the keeper's folder would be, so no path under it can be written.
        writeBytes(folder.filePath(QStringLiteral("plain")), "a file, not a folder");
        guide = std::make_unique<MainWindow>();
        // The window and keeper made by init are replaced by ones that write under that file.
        keeper =
            new RecoveryKeeper(*guide, guide->board(), folder.filePath(QStringLiteral("plain/recovery")));
        field("IC503_1")->setText(QStringLiteral("1"));
        // The first of two writes that both fail.
        keeper->writeNow();
        keeper->finishWriting();
        field("IC503_2")->setText(QStringLiteral("2"));
        keeper->writeNow();
        keeper->finishWriting();
        const QList<QMessageBox*> said = guide->findChildren<QMessageBox*>(QStringLiteral("recoveryProblem"));
        // Two failed writes produce a single message.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front()->text().contains(QStringLiteral("cannot be kept")),
                 qPrintable(said.front()->text()));
        // The message does not block work in the window.
        QVERIFY(!said.front()->isModal());
        // The failure leaves the typed text as it is.
        QCOMPARE(field("IC503_2")->text(), QStringLiteral("2"));
    }

    // What a program that was killed left: offered in a question of its own, Restore the default.
    void aLeftFileIsOffered_data() {
        QTest::addColumn<QString>("button"); // clicked; none: Enter
        QTest::addColumn<bool>("restored");
        // Enter takes Restore, the default button.
        QTest::newRow("Enter: Restore") << QString() << true;
        QTest::newRow("Discard") << QStringLiteral("Discard") << false;
    }

    void aLeftFileIsOffered() {
        QFETCH(QString, button);
        QFETCH(bool, restored);
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        // Spaces and a comma that the restored fields must keep exactly.
        QCOMPARE(writeRecoveryFile(left, sample(QStringLiteral(" 3,6 "))), QString());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return, button);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        // The count, the reference between isolate marks, and the time to the minute.
        QCOMPARE(asked.text, QStringLiteral("Harnvik did not close normally. Restore the 3 readings of board "
                                            "\u2068SN 4711\u2069 from 14 Dec 2026 10:42?"));
        // The left file is gone whether it was restored or discarded.
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(field("IC503_1")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(field("Q304_3")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(guide->filledFieldCount(), restored ? 3 : 0);
        // The third point, whose field is IC503_3, carries the sample's meter name only when
        // restored.
        QCOMPARE(guide->board().model().meterOf(measurementPoints[2]),
                 restored ? std::string("Agilent Technologies 34405A") : std::string());
        QCOMPARE(guide->board().model().reference(),
                 restored ? std::u16string(u"SN 4711") : std::u16string());
        // The restored board is kept at once, in this program's own file.
        QCOMPARE(readRecoveryFile(keeper->path()).recovery.has_value(), restored);
        // The offer leaves the prompt caption empty.
        QCOMPARE(guide->promptCaption(), std::u16string());
    }

    // A file a running Harnvik holds is neither offered, taken nor changed.
    void aHeldFileIsLeftAlone() {
        const QString held = folder.filePath(QStringLiteral("recovery-held.json"));
        QCOMPARE(writeRecoveryFile(held, sample()), QString());
        QLockFile lock(held + QStringLiteral(".lock"));
        // A timeout of 0 takes the lock at once or fails; holding it stands in for a program that
        // is running.
        QVERIFY(lock.tryLock(0));
        // The file's bytes before the keeper runs, to show afterwards that they are unchanged.
        const QByteArray before = [&held] {
            QFile file(held);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        keeper->offerLeftRecoveries(); // a question would block here
        // A change in this program goes to this program's own file.
        QTest::keyClicks(field("IC503_1"), "1");
        keeper->writeNow();
        keeper->finishWriting();
        QFile file(held);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Only the typed field; nothing was restored from the held file.
        QCOMPARE(guide->filledFieldCount(), 1);
        QVERIFY(keeper->path() != held);
    }

    // A lock that shows no Harnvik running on this host hides nothing: the file is offered.
    void aDamagedLockHidesNothing_data() {
        QTest::addColumn<QByteArray>("lock"); // the lock file's bytes, or what it is instead
        // The lock rows pair this host with a process id or a host name that do not make a live
        // lock here.
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("garbage") << QByteArray("\x89PNG garbage\n\xff\xfe");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a folder") << QByteArray("folder");
        QTest::newRow("a folder holding a file") << QByteArray("full folder");
        QTest::newRow("a named pipe") << QByteArray("pipe");
        QTest::newRow("a link to a named pipe") << QByteArray("link to a pipe");
        // This program's own process id, but under another host's name, so the id shows nothing
        // about this host.
        QTest::newRow("another host") << ownPid + "\nHarnvik\nanother-" + host + "\n";
        // This host, with a process id that the row takes as ended.
        QTest::newRow("an ended process") << QByteArray("4194303\nHarnvik\n") + host + "\n";
        QTest::newRow("no host") << ownPid + "\nHarnvik\n";
    }

    void aDamagedLockHidesNothing() {
        QFETCH(QByteArray, lock);
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        const QString lockPath = left + QStringLiteral(".lock");
        QCOMPARE(writeRecoveryFile(left, sample()), QString());
        // Both "folder" and "full folder" end with "folder", so both are made as folders.
        if (lock.endsWith("folder")) {
            QVERIFY(QDir().mkdir(lockPath));
            if (lock == "full folder")
                writeBytes(lockPath + QStringLiteral("/inside"), "x");
        } else if (lock == "pipe") {
            QVERIFY(makeFifo(lockPath));
        } else if (lock == "link to a pipe") {
            // The pipe is made beside the lock's path, and the lock is a link to it.
            QVERIFY(makeFifo(folder.filePath(QStringLiteral("pipe"))));
            QVERIFY(QFile::link(folder.filePath(QStringLiteral("pipe")), lockPath));
        } else {
            // The remaining rows are written as the lock file's bytes.
            writeBytes(lockPath, lock);
        }
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        QCOMPARE(guide->filledFieldCount(), 3);
        QVERIFY(!QFileInfo::exists(left));
        // Both the file and its lock are gone once the file has been restored.
        QVERIFY(!QFileInfo::exists(lockPath));
        // Clears any entry beside the lock with ".stale" added, if one was left.
        QDir(lockPath + QStringLiteral(".stale")).removeRecursively();
    }

    // A reference's own direction marks stay inside it: the date after it reads as written.
    void theQuestionIsolatesTheReference() {
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        // A direction override at the start of the reference would reverse the text after it
        // unless the question isolates the reference.
        QCOMPARE(writeRecoveryFile(left, sample(QStringLiteral("3.6"), QStringLiteral("\u202E1174 NS"))),
                 QString());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.text, QStringLiteral("Harnvik did not close normally. Restore the 3 readings of board "
                                            "\u2068\u202E1174 NS\u2069 from 14 Dec 2026 10:42?"));
    }

    void aBrokenFileIsRefusedAndSetAside() {
        const QString left = folder.filePath(QStringLiteral("recovery-broken.json"));
        // The first 40 bytes only, so the bytes do not parse.
        writeBytes(left, sampleJson().left(40));
        DialogAnswer said;
        answerNextBox(said, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        // A notice that the file is refused, not the question that offers a restore.
        QCOMPARE(said.name, QStringLiteral("recoveryRefused"));
        QVERIFY2(said.text.contains(QStringLiteral("cannot be restored: it is damaged or cut short")),
                 qPrintable(said.text));
        QVERIFY(!QFileInfo::exists(left));
        // The file is set aside under its own name with ".refused" added and is no longer at its
        // path.
        QVERIFY(QFileInfo::exists(left + QStringLiteral(".refused")));
        // Nothing is restored from a refused file.
        QCOMPARE(guide->filledFieldCount(), 0);
    }
};

// Creates the application and runs each private slot as a test, with init before and cleanup after
// each one.
QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
