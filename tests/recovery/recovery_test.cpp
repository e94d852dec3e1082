// The recovery file's reader and writer over tables of texts and broken files, and the keeper in
// the real window: when it writes, when it deletes, what a start offers back.
#include "core/dialogs.h"
#include "core/recovery_file.h"
#include "core/regular_file.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "recovery/recovery_keeper.h"
#include "tests/support/condition_wait.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace harnvik;

namespace {

// A fixed instant in the local time zone, with milliseconds, so that times written and read back
// can be compared exactly; the offer questions below word it to the minute.
const QDateTime someTime(QDate(2026, 12, 14), QTime(10, 42, 7, 120));
// The same instant as milliseconds since the epoch, the form a field's takenAtMs holds. Fields
// below use it, or one less, as their capture time, so two times in one file differ.
const std::int64_t someTimeMs = someTime.toMSecsSinceEpoch();

// Three pins with readings, one of them captured with its time and a note; a fourth with a note
// alone; the board's note.
Recovery sample(const QString& text = QStringLiteral("3.6"),
                const QString& reference = QStringLiteral("SN 4711"),
                const QString& note = QStringLiteral("resoldered")) {
    // Each field lists name, text, meter, takenAtMs and note in that order. Only the first, second
    // and fourth carry a reading, which is why restoring this sample fills three fields; the third
    // has a note alone. The trailing nullopt leaves out the close record, so the file reads as one
    // left after a crash.
    return {someTime,
            reference,
            {{QStringLiteral("IC503_1"), text, QString(), 0, QString()},
             {QStringLiteral("IC503_3"), QStringLiteral("0.1"), QStringLiteral("Agilent Technologies 34405A"),
              someTimeMs, note},
             {QStringLiteral("IC503_5"), QString(), QString(), 0, QStringLiteral("no pad")},
             {QStringLiteral("Q304_3"), text, QString(), someTimeMs - 1, QString()}},
            QStringLiteral("came in dead"),
            std::nullopt};
}

// The sample with unpowered readings, a typed diode reading and a captured resistance, and two
// known-good boards with their files.
Recovery sampleWithUnpowered(const QString& text = QStringLiteral("0.512"),
                             const QString& meter = QStringLiteral("UNI-T UT61E")) {
    // Starts from sample(): the same text becomes the first pin's diode reading and the second
    // pin's resistance reading, so one test row sends it through every place a text can stand.
    Recovery recovery = sample();
    recovery.fields[0].diode = {text, QString(), someTimeMs};
    recovery.fields[1].resistance = {text, meter, someTimeMs - 1};
    // A fifth field with no reading, meter, time or note: its diode slot is empty and only its
    // resistance slot holds OL with a meter and no time. A version 2 reading of the same JSON
    // still lists it, with empty texts.
    recovery.fields.push_back(
        {QStringLiteral("Q304_1"), QString(), QString(), 0, QString(), {}, {QStringLiteral("OL"), meter, 0}});
    KnownGoodBoard good;
    good.reference = u"SN 12";
    good.fileName = u"SN 12.csv";
    // Saved one day, 86,400,000 ms, before someTime.
    good.savedAtMs = someTimeMs - 86'400'000;
    good.text(measurementPoints[0], ReadingKind::DcVolts) = u"3.58";
    // The restore test expects this value back as a median of 1,024,001 half-micro units:
    // 0.5120005 × 2,000,000.
    good.text(measurementPoints[0], ReadingKind::Diode) = u"0.5120005";
    good.text(measurementPoints[0], ReadingKind::Resistance) = u"OL";
    // A known-good board with no reference, holding only a DC value on a later pin, so that an
    // unnamed board and a second pin both go through the writer.
    KnownGoodBoard unnamed;
    unnamed.fileName = u"good.csv";
    unnamed.text(measurementPoints[44], ReadingKind::DcVolts) = u"-0.002";
    // Two lists in the same order: the first path belongs to the named board, the second to the
    // unnamed one.
    recovery.knownGood = {{QStringLiteral("/boards/SN 12.csv"), QStringLiteral("/boards/good.csv")},
                          {good, unnamed}};
    return recovery;
}

// A sample left by a normal close: its close record sits one minute after someTime and holds
// `unsaved`, the count that the offer question names.
Recovery closedSample(int unsaved, const QString& reference = QStringLiteral("SN 4711")) {
    Recovery recovery = sample(QStringLiteral("3.6"), reference);
    recovery.closed = ClosedRecord{someTime.addSecs(60), unsaved};
    return recovery;
}

// What version 1 wrote: texts, meters and the reference alone.
const QByteArray version1Json =
    R"({"format":"harnvik-recovery","version":1,"lastChange":"2026-12-14T10:42:07.120",)"
    R"("reference":"SN 4711","fields":[{"name":"IC503_1","text":" 3,6 V"},)"
    R"({"name":"IC503_2","text":"3.6012","meter":"Agilent Technologies 34405A 1.0"}]})";

QByteArray sampleJson() {
    // The current writer's JSON of the sample. The broken-file rows edit it by plain byte
    // replacement, so they depend on its keys appearing as they do, such as "version":3 and
    // "text":"0.1".
    return recoveryJson(sample());
}

// A text of `length` UTF-16 code units made of `unit` repeated; an astral unit counts two.
QString repeated(const QString& unit, std::size_t length) {
    // Repeats the unit as many whole times as fit, then pads with 'x' to the exact length. An
    // astral unit (two code units) at length 5 gives two copies, four units, then one 'x'.
    QString text = unit.repeated(static_cast<qsizetype>(length) / unit.size());
    return text + QString(static_cast<qsizetype>(length) - text.size(), u'x');
}

// The largest board the limits allow: every field, its meter and the reference at their limits.
// The largest board the limits allow: every field, its meter, its note and the reference at their
// limits, with a time, and the close's record.
Recovery largestBoard(const QString& unit) {
    // The close record counts every reading of every pin as unsaved, the highest count a board of
    // this guide can hold.
    Recovery board{someTime,
                   repeated(unit, longestReference),
                   {},
                   repeated(unit, longestNote),
                   ClosedRecord{someTime, static_cast<int>(measurementPoints.size() * readingKinds.size())}};
    // One unpowered reading at its limits, used for both the diode and the resistance slot of each
    // field.
    const RecoveredUnpowered unpowered{repeated(unit, longestReading), repeated(unit, longestMeterName),
                                       someTimeMs};
    // Every measurement point gets a field with each text at its limit, so the written file
    // reaches its largest size for the given unit.
    for (const MeasurementPoint& point : measurementPoints)
        board.fields.push_back({QString::fromLatin1(point.field()), repeated(unit, longestReading),
                                repeated(unit, longestMeterName), someTimeMs, repeated(unit, longestNote),
                                unpowered, unpowered});
    // The most known-good boards and files, every name at its limit and every value at its longest.
    KnownGoodBoard good;
    good.reference = repeated(unit, longestReference).toStdU16String();
    good.fileName = repeated(unit, longestKnownGoodPath).toStdU16String();
    good.savedAtMs = someTimeMs;
    for (const MeasurementPoint& point : measurementPoints) {
        good.text(point, ReadingKind::DcVolts) = u"-1000000000000.0000005";
        // Diode and resistance readings end at the largest reading of any meter.
        good.text(point, ReadingKind::Diode) = u"9999999999.9999995";
        good.text(point, ReadingKind::Resistance) = u"9999999999.9999995";
    }
    // The same board is repeated up to the most known-good boards kept, with as many file paths,
    // each at its longest.
    board.knownGood.boards.assign(mostKnownGoodBoards, good);
    board.knownGood.files.assign(mostKnownGoodBoards, repeated(unit, longestKnownGoodPath));
    return board;
}

// A named pipe at `path`: opening it to read would wait for a writer for ever.
bool makeFifo(const QString& path) {
    // Mode 0600 lets only the owner read or write. It returns false where mkfifo fails, for
    // example when the entry already exists.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A field's name, text and meter: what a test of a reading typed or captured names.
QStringList textsOf(const RecoveredField& field) {
    // The note, the time and the unpowered readings are left out, so a comparison holds only what
    // typing or capturing a reading sets.
    return {field.name, field.text, field.meter};
}

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    // The bytes are taken by value, so the caller's array stays as it was; replace changes every
    // occurrence, not only the first.
    return bytes.replace(from, to);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY and QCOMPARE here return from this helper alone on failure. The test is marked
    // failed, but the calling function goes on, and its own checks report what follows.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A lock as Qt writes it, under this program's name, of a process that runs on this host but is no
// Harnvik: the one that started this test (ctest, a shell), as after its number was used again.
QByteArray lockOfAnotherProgram() {
    // Each line is one field of Qt's lock format: the parent's process number, this executable's
    // file name and this host's name. Only the identity of the running process can then tell the
    // lock apart from one of this program.
    return QByteArray::number(::getppid()) + "\n" +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n" +
           QSysInfo::machineHostName().toUtf8() + "\n";
}

// A tmpfs of `size` mounted at a folder of its own for as long as it lives; none where mounting is not
// allowed (mounting needs root).
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        // mount's exit status decides mounted_. Without root it fails, and the object is only an
        // empty temporary folder; the tests that need a small or read-only disk check mounted()
        // and skip.
        mounted_ = folder_.isValid() &&
                   QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=%1").arg(QLatin1StringView(size)),
                                      QStringLiteral("tmpfs"), folder_.path()}) == 0;
    }
    ~SmallDisk() {
        // Unmounts only what was mounted. The destructor body runs before folder_ is destroyed, so
        // the tmpfs is gone before the temporary folder is removed.
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {folder_.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString path() const { return folder_.path(); }
    bool makeReadOnly() const {
        // Remounts the tmpfs read-only. It has an effect only where mounted() holds.
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder_.path()}) == 0;
    }
    // Fills it up to `free` bytes.
    void fill(qint64 free) const {
        // Writes 4096-byte blocks, flushing each, until the reported free space falls to `free` or
        // a write or flush fails. With fill(0) it stops once the disk takes no more bytes; the
        // filler file stays and keeps the disk full.
        QFile filler(folder_.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (QStorageInfo(folder_.path()).bytesAvailable() > free && filler.write(block) == block.size() &&
               filler.flush()) {
        }
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

// Whether files can be made in the folder: chmod does not stop root.
bool writable(const QString& folder) {
    // A probe file is created and then removed, since permission bits alone do not tell whether
    // this process, perhaps root, can write there.
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// Rejects every modal dialog that shows while it lives, and counts them.
class ModalCounter {
public:
    ModalCounter() {
        // Polls every 10 ms. A modal dialog runs its own event loop, and a timer still fires
        // inside that loop, so it reaches dialogs that block the code under test.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++count_;
                // Only a message box yields a text. Any other modal dialog is counted with an
                // empty text, so texts() stays as long as count().
                texts_ << (qobject_cast<QMessageBox*>(modal) ? qobject_cast<QMessageBox*>(modal)->text()
                                                             : QString());
                // Closing the dialog ends its event loop, so the call that opened it returns and
                // the test goes on.
                modal->close();
            }
        });
        timer_.start(10);
    }
    int count() const { return count_; }
    QStringList texts() const { return texts_; }

private:
    QTimer timer_;
    int count_ = 0;
    QStringList texts_;
};

// Answers the next message box with a key, or by clicking the button of that text, and keeps its
// text and object name.
struct DialogAnswer {
    QString text;
    QString name;
    QString copied; // what Ctrl+C put on the clipboard
};
void answerNextBox(DialogAnswer& answer, Qt::Key key, const QString& button = {}) {
    // The lambda takes `answer` by reference. Each test declares its DialogAnswer before the call
    // that shows the box, so it is still alive when the box is answered.
    answerNextDialog([&answer, key, button](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box != nullptr);
        // The clipboard is cleared first, so `copied` stays empty unless Ctrl+C on the box really
        // put its text there.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        answer = {box->text(), box->objectName(), QGuiApplication::clipboard()->text()};
        // With a button text given, no key is pressed and the loop clicks each button whose text
        // matches exactly. Without one, the key goes to the box, for example Return for its
        // default button.
        if (button.isEmpty())
            QTest::keyClick(box, key);
        for (QAbstractButton* each : box->buttons())
            if (each->text() == button)
                each->click();
    });
}

} // namespace

// Each test runs against a fresh window with its board and a RecoveryKeeper that writes into a
// folder emptied before every test. The helpers read that folder and find the window's fields by
// object name.
class RecoveryTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Replaced by newGuide and newGuideIn, and reset in cleanup, so no window outlives its test.
    std::unique_ptr<MainWindow> guide;
    // Made with new and not deleted here. It always points at the keeper made together with the
    // current window and is set again whenever guide is.
    RecoveryKeeper* keeper = nullptr;

    // A field is found by its pin's name, such as IC503_1; a name that matches no field gives
    // nullptr.
    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    // Files only, sorted by name, so a test can compare the whole list; folders are not listed.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    void newGuide() { newGuideIn(folder.path()); }
    void newGuideIn(const QString& recoveryFolder) {
        // make_unique builds the new window before the assignment destroys the old one, so for a
        // moment both exist.
        guide = std::make_unique<testing::WindowWithBoard>();
        keeper = new RecoveryKeeper(guide->asGuide(), guide->board(), recoveryFolder);
    }

private slots:
    void initTestCase() { prepareApplication(); }

    void init() {
        QVERIFY(folder.isValid());
        // Removes every entry, including pipes, sockets and links, which need QDir::System to be
        // listed. QFile::remove handles those and plain files; whatever it cannot remove is
        // treated as a folder and removed with its contents.
        for (const QString& name :
             QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (!QFile::remove(folder.filePath(name)))
                QDir(folder.filePath(name)).removeRecursively();
        // Each test starts with a keeper on an empty folder, so no file from an earlier test is
        // offered.
        newGuide();
    }

    // Destroys the window; the folder itself is emptied by the next init.
    void cleanup() { guide.reset(); }

    void whatIsWrittenIsReadBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks and a comma") << QStringLiteral("  3,6 V ");
        // A quote, backslashes and the six characters of a JSON escape written as plain text,
        // which must come back as those characters and not as the escape.
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"\\\"\\u0000");
        QTest::newRow("control characters") << QStringLiteral("\u0001\t\r\n\u007F");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        // An unpaired high surrogate, which must come back as the same single code unit.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800));
        // A byte order mark at the start of a text, which a decoder may drop.
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF1");
        // A NUL at the start, which must not end the text early.
        QTest::newRow("a NUL") << QString(QChar(0)) + QStringLiteral("x");
        // A reading of exactly longestReading characters, cut below to fit the shorter limits of
        // the reference, note and meter.
        QTest::newRow("a reading at its limit") << QString(static_cast<qsizetype>(longestReading), u'7');
    }

    // Every text of the file, a reading, a meter's name, the reference, a pin's note and the
    // board's, with the times and the close's record, as written.
    void whatIsWrittenIsReadBackExactly() {
        QFETCH(QString, text);
        const QString file = folder.filePath(QStringLiteral("r.json"));
        // Each text is cut to the limit of the place it goes, so every row stays readable. The
        // longest row thus gives a reference and a meter of 200 characters and a note of 500.
        const QString reference = text.left(static_cast<qsizetype>(longestReference));
        const QString note = text.left(static_cast<qsizetype>(longestNote));
        Recovery written = sampleWithUnpowered(text, text.left(static_cast<qsizetype>(longestMeterName)));
        written.fields[0].text = text;
        written.fields[1].note = note;
        written.fields[3].text = text;
        written.reference = reference;
        const QString path = text.left(static_cast<qsizetype>(longestKnownGoodPath));
        written.knownGood.files.front() = path;
        written.knownGood.boards.front().reference = reference.toStdU16String();
        written.knownGood.boards.back().fileName = path.toStdU16String();
        written.fields[2].meter = text.left(static_cast<qsizetype>(longestMeterName));
        written.boardNote = note;
        // A close record with three unsaved readings, so the close's time and count also pass
        // through writer and reader.
        written.closed = ClosedRecord{someTime.addSecs(60), 3};
        // An empty string from writeRecoveryFile means the write succeeded; anything else is the
        // problem in words.
        QCOMPARE(writeRecoveryFile(file, written), QString());
        const RecoveryRead read = readRecoveryFile(file);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        // Compared whole, so a text that changes anywhere on the way fails here.
        QCOMPARE(*read.recovery, written);
    }

    // A reading's time is the same instant after the file is read in another time zone.
    void aTimeIsTheSameInstantInAnotherZone() {
        // TZ is saved and restored by hand, since the setting holds for the whole test process and
        // would otherwise reach later tests.
        const QByteArray here = qgetenv("TZ");
        // The writer runs 14 hours ahead of UTC and the reader 10 or 9 hours behind, so a time
        // kept as wall-clock time without its offset would come back about a day off.
        qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
        const QByteArray written = recoveryJson(sample());
        qputenv("TZ", "America/Adak"); // UTC-10, or -9 in summer
        const RecoveryRead read = readRecoveryJson(written);
        here.isNull() ? qunsetenv("TZ") : qputenv("TZ", here);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QCOMPARE(read.recovery->fields[1].takenAtMs, someTimeMs);
        // The written text carries the writer's offset, while the value read is the same instant.
        QVERIFY2(written.contains("+14:00"), written.constData());
    }

    // The writer's worst: each character as JSON escapes it longest (a control character, 6 bytes),
    // a quote, an astral character; every text at its limit. The reader takes all of it.
    void theLargestBoardIsReadBack_data() {
        QTest::addColumn<QString>("unit");
        QTest::newRow("U+0001, written \\u0001") << QStringLiteral("\u0001");
        QTest::newRow("quotes") << QStringLiteral("\"");
        QTest::newRow("backslashes") << QStringLiteral("\\");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        QTest::newRow("three bytes of UTF-8") << QStringLiteral("\u20AC");
    }

    void theLargestBoardIsReadBack() {
        QFETCH(QString, unit);
        const Recovery board = largestBoard(unit);
        const QString path = folder.filePath(QStringLiteral("largest.json"));
        QCOMPARE(writeRecoveryFile(path, board), QString());
        // With these units every text reaches its longest encoding, so the file must still fit
        // within largestWrittenRecoveryBytes.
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
        // The limits behind the problems: 32767 characters for a reading, 200 for a reference and
        // a meter's name, 500 for a note.
        QTest::newRow("a reading") << QByteArray("\"text\":\"0.1\"") << QByteArray("\"text\":\"")
                                   << QByteArray("1") << reading
                                   << "the reading of field IC503_3 is longer than 32767 characters";
        // A control character counts as one character though JSON writes it in six bytes, so the
        // limit applies to the decoded text, not to the bytes.
        QTest::newRow("a reading of escapes")
            << QByteArray("\"text\":\"0.1\"") << QByteArray("\"text\":\"") << QByteArray("\\u0001") << reading
            << "the reading of field IC503_3 is longer than 32767 characters";
        // With `key` empty, the reference text itself is replaced inside its quotes, which stay
        // where they are.
        QTest::newRow("a reference") << QByteArray("SN 4711") << QByteArray() << QByteArray("S")
                                     << static_cast<qsizetype>(longestReference)
                                     << "the reference is longer than 200 characters";
        // An escaped quote, two bytes in JSON, counts as one character of the meter's name.
        QTest::newRow("a meter") << QByteArray("Agilent Technologies 34405A") << QByteArray()
                                 << QByteArray("\\\"") << static_cast<qsizetype>(longestMeterName)
                                 << "the meter's name of field IC503_3 is longer than 200 characters";
        QTest::newRow("a note") << QByteArray("\"note\":\"resoldered\"") << QByteArray("\"note\":\"")
                                << QByteArray("\\u0001") << static_cast<qsizetype>(longestNote)
                                << "the note of field IC503_3 is longer than 500 characters";
        // Each astral character is a surrogate pair, two UTF-16 units, so 250 of them reach the
        // limit of 500 and 251 make 502.
        QTest::newRow("an astral note")
            << QByteArray("\"note\":\"resoldered\"") << QByteArray("\"note\":\"")
            << QByteArray("\\ud83d\\udd0b") << static_cast<qsizetype>(longestNote / 2)
            << "the note of field IC503_3 is longer than 500 characters";
        QTest::newRow("the board's note")
            << QByteArray("came in dead") << QByteArray() << QByteArray("\\\"")
            << static_cast<qsizetype>(longestNote) << "the note of the board is longer than 500 characters";
    }

    void aTextOverItsLimitIsRefused() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, unit);
        QFETCH(qsizetype, limit);
        QFETCH(QString, problem);
        const auto withLength = [&](qsizetype length) {
            // When `key` is set, `from` included the closing quote, so it is written back after
            // the repeated unit.
            return replaced(sampleJson(), from, key + unit.repeated(length) + (key.isEmpty() ? "" : "\""));
        };
        // At the limit the file must read. One unit more must be refused with exactly the row's
        // problem, not merely one that contains it.
        const RecoveryRead atLimit = readRecoveryJson(withLength(limit));
        QVERIFY2(atLimit.recovery.has_value(), qPrintable(atLimit.problem));
        const RecoveryRead over = readRecoveryJson(withLength(limit + 1));
        QVERIFY(!over.recovery.has_value());
        QCOMPARE(over.problem, problem);
    }

    // Refused whole, in words: nothing of such a file is restored.
    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        // Every row edits this JSON. The check only needs the problem to contain the row's words,
        // so a row may name just its distinctive part.
        const QByteArray json = sampleJson();
        // A field that repeats IC503_1, placed first in the list by the "same field twice" row.
        const QByteArray field = "{\"name\":\"IC503_1\",\"text\":\"3.6\"}";
        QTest::newRow("empty") << QByteArray() << "damaged or cut short";
        QTest::newRow("cut short") << json.left(json.size() - 3) << "damaged or cut short";
        // An extra opening bracket leaves the JSON unbalanced: a parse error, reported as damage.
        QTest::newRow("damaged") << replaced(json, "\"fields\":[", "\"fields\":[[") << "damaged or cut short";
        // Bytes that are not valid UTF-8 inside the reference are reported as damage too, not as a
        // wrong text.
        QTest::newRow("not UTF-8") << replaced(json, "SN 4711", "SN \xff\xfe") << "damaged or cut short";
        // Valid JSON without this format's marker, an object or an array, is told apart from
        // damage.
        QTest::newRow("another JSON") << QByteArray("{\"a\":1}") << "not a Harnvik recovery file";
        QTest::newRow("a JSON array") << QByteArray("[1,2]") << "not a Harnvik recovery file";
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << "damaged or cut short";
        // The unknown name is echoed between the isolates U+2068 and U+2069, so its own direction
        // mark cannot reorder the rest of the message.
        QTest::newRow("a field's name with a direction mark") << replaced(json, "IC503_3",
                                                                          "\xE2\x80\xAE"
                                                                          "IC503_3")
                                                              << "does not have (\u2068\u202EIC503_3\u2069)";
        // The writer puts version 3. Version 4 is refused with its number named.
        QTest::newRow("a later version")
            << replaced(json, "\"version\":3", "\"version\":4") << "later Harnvik (version 4)";
        // A version must be a whole number; 1.5 counts as no valid version.
        QTest::newRow("a fractional version")
            << replaced(json, "\"version\":3", "\"version\":1.5") << "no valid version";
        QTest::newRow("no version") << replaced(json, "\"version\":3", "\"versio\":3") << "no valid version";
        QTest::newRow("a note that is a number")
            << replaced(json, "\"resoldered\"", "17") << "the note of field IC503_3 is not a text";
        QTest::newRow("a board note that is a list")
            << replaced(json, "\"came in dead\"", "[]") << "its board note is not a text";
        // The time text as the writer formats it: ISO with milliseconds and the local offset.
        // withTime swaps that quoted value for any other JSON value.
        const QByteArray time =
            "\"time\":\"" +
            someTime.toOffsetFromUtc(someTime.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
        const auto withTime = [&json, &time](const QByteArray& other) {
            return replaced(json, time + '"', "\"time\":" + other);
        };
        QTest::newRow("a time that is no time")
            << withTime("\"yesterday\"") << "the time of field IC503_3 is not a valid time";
        QTest::newRow("a time as a number")
            << withTime("1797244927120") << "the time of field IC503_3 is not a valid time";
        // The epoch itself is refused, as is everything before it; fields written without a time
        // hold 0 in takenAtMs.
        QTest::newRow("a time at the epoch")
            << withTime("\"1970-01-01T00:00:00Z\"") << "the time of field IC503_3 is not a valid time";
        QTest::newRow("a time before the epoch")
            << withTime("\"1969-12-31T23:59:59Z\"") << "the time of field IC503_3 is not a valid time";
        // The upper end is bounded as well: a time in the last day of that year is refused.
        QTest::newRow("a time in the year 9999's last day")
            << withTime("\"9999-12-31T00:00:00.001Z\"") << "the time of field IC503_3 is not a valid time";
        const auto withClosed = [&json](const QByteArray& record) {
            // Inserts a close record just before the field list, leaving the rest of the file as
            // it was.
            return replaced(json, "\"fields\":", "\"closed\":" + record + ",\"fields\":");
        };
        const QString noClose = QStringLiteral("its record of the close is not a time with a count");
        QTest::newRow("a close without a time") << withClosed("{\"unsaved\":3}") << noClose;
        QTest::newRow("a close without a count") << withClosed("{\"at\":\"2026-12-14T10:43:00\"}") << noClose;
        // A close record needs both a time and a whole count from zero up to the readings the
        // board can hold; each way of missing that gives the same message.
        QTest::newRow("a close with a negative count")
            << withClosed("{\"at\":\"2026-12-14T10:43:00\",\"unsaved\":-1}") << noClose;
        QTest::newRow("a close with more unsaved than readings")
            << withClosed("{\"at\":\"2026-12-14T10:43:00\",\"unsaved\":136}") << noClose;
        QTest::newRow("a close with a fraction")
            << withClosed("{\"at\":\"2026-12-14T10:43:00\",\"unsaved\":2.5}") << noClose;
        QTest::newRow("a close that is true") << withClosed("true") << noClose;
        // The key is matched with its case, so "lastchange" counts as no time.
        QTest::newRow("no time") << replaced(json, "\"lastChange\"", "\"lastchange\"")
                                 << "time of the last change";
        QTest::newRow("no reference")
            << replaced(json, "\"reference\":\"SN 4711\"", "\"reference\":4711") << "no reference";
        // "fields" becomes a text, and the real list moves to a key the reader does not use.
        QTest::newRow("fields not a list")
            << replaced(json, "\"fields\":[", "\"fields\":\"x\",\"f\":[") << "no list of fields";
        QTest::newRow("a field without a text")
            << replaced(json, "\"text\":\"0.1\"", "\"txt\":\"0.1\"") << "not a name with a text";
        QTest::newRow("a number for a text")
            << replaced(json, "\"text\":\"0.1\"", "\"text\":0.1") << "not a name with a text";
        QTest::newRow("an unknown field")
            << replaced(json, "IC503_3", "IC503_9") << "does not have (\u2068IC503_9\u2069)";
        QTest::newRow("a picture's name")
            << replaced(json, "IC503_3", "Picture1") << "does not have (\u2068Picture1\u2069)";
        // A name of 1,048,576 bytes is refused as unknown. Only the start of the problem is
        // checked, not the echoed name.
        QTest::newRow("a name of a megabyte")
            << replaced(json, "IC503_3", QByteArray(1 << 20, 'I')) << "does not have";
        // A meter's name of a megabyte is refused by its length, with the field named.
        QTest::newRow("a meter of a megabyte")
            << replaced(json, "Agilent Technologies 34405A", QByteArray(1 << 20, 'A'))
            << "the meter's name of field IC503_3 is longer than 200 characters";
        QTest::newRow("the same field twice")
            << replaced(json, "\"fields\":[", "\"fields\":[" + field + ',') << "names field IC503_1 twice";

        // The unpowered sample's JSON, for the rows about unpowered readings and known-good
        // boards.
        const QByteArray unpowered = recoveryJson(sampleWithUnpowered());
        QTest::newRow("a diode reading of no text")
            << replaced(unpowered, "{\"text\":\"0.512\",\"time\"", "{\"text\":512,\"time\"")
            << "the diode reading of field IC503_1 is not a text with its meter";
        // An empty text beside a meter is refused for an unpowered reading.
        QTest::newRow("an empty resistance reading")
            << replaced(unpowered, "\"resistance\":{\"meter\":\"UNI-T UT61E\",\"text\":\"OL\"",
                        "\"resistance\":{\"meter\":\"UNI-T UT61E\",\"text\":\"\"")
            << "the resistance reading of field Q304_1 is not a text with its meter";
        QTest::newRow("a resistance reading's meter of a megabyte")
            << replaced(unpowered, "UNI-T UT61E", QByteArray(1 << 20, 'U'))
            << "the resistance reading of field IC503_3's meter is longer than 200 characters";
        const QString noKnownGood =
            QStringLiteral("its known-good boards are not boards and files as Harnvik keeps them");
        // A known-good value must read as a number; a unit after it is enough to refuse it.
        QTest::newRow("a known-good value that is no reading")
            << replaced(unpowered, "\"dc\":\"3.58\"", "\"dc\":\"3.58 volts\"") << noKnownGood;
        QTest::newRow("a known-good diode value that is negative")
            << replaced(unpowered, "\"diode\":\"0.5120005\"", "\"diode\":\"-0.5\"") << noKnownGood;
        QTest::newRow("a known-good value of a megabyte")
            << replaced(unpowered, "\"dc\":\"3.58\"", "\"dc\":\"3" + QByteArray(1 << 20, '0') + '"')
            << noKnownGood;
        // A pin object for IC503_1 is added at the front of the list, so that pin appears twice.
        QTest::newRow("a known-good pin twice")
            << replaced(unpowered, "\"pins\":[", "\"pins\":[{\"name\":\"IC503_1\"},") << noKnownGood;
        QTest::newRow("a known-good pin the guide does not have")
            << replaced(unpowered, "\"name\":\"IC503_1\",\"resistance\":\"OL\"",
                        "\"name\":\"IC503_9\",\"resistance\":\"OL\"")
            << noKnownGood;
        QTest::newRow("a known-good board's time that is none")
            << replaced(unpowered, "\"savedAt\":\"", "\"savedAt\":\"x") << noKnownGood;
        QTest::newRow("known-good files that are no list")
            << replaced(unpowered, "\"files\":[", "\"files\":7,\"f\":[") << noKnownGood;
        // A path one byte over longestKnownGoodPath.
        QTest::newRow("a known-good file's path over its limit")
            << replaced(unpowered, "/boards/good.csv", QByteArray(longestKnownGoodPath + 1, 'p'))
            << noKnownGood;
        QByteArray tooMany = unpowered;
        // 9 is the length of "files":[ , so each insert lands just after the bracket. The
        // mostKnownGoodBoards inserts come on top of the two paths already there, which makes more
        // files than are kept.
        const qsizetype filesAt = tooMany.indexOf("\"files\":[") + 9;
        for (std::size_t i = 0; i < mostKnownGoodBoards; ++i)
            tooMany.insert(filesAt, "\"f\",");
        QTest::newRow("more known-good files than kept") << tooMany << noKnownGood;
        // An array where an object belongs is refused as damage, not as a bad known-good set.
        QTest::newRow("known good that is a list")
            << replaced(unpowered, "\"knownGood\":{", "\"knownGood\":[{") << "damaged or cut short";
    }

    void brokenFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const RecoveryRead read = readRecoveryJson(bytes);
        QVERIFY(!read.recovery.has_value());
        // contains rather than equality, so the rows can name only the distinctive part of the
        // problem.
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    }

    void aFileOverTheLimitIsRefusedUnread() {
        const QString path = folder.filePath(QStringLiteral("huge.json"));
        {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // resize makes the file one byte over the limit without writing its bytes. The read
            // must refuse it by size alone, with the limit named.
            QVERIFY(huge.resize(largestRecoveryBytes + 1));
        }
        QCOMPARE(readRecoveryFile(path).problem, QStringLiteral("it is larger than 48 MiB"));
    }

    // Only a regular file, after following links, is opened; a pipe would block the start for good.
    void whatIsNoFileIsRefusedUnread_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem"); // empty: read
        // Each entry is made fresh by the test. The row names the one to read and the exact
        // problem expected; an empty problem means the bytes must be read.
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
        QTest::newRow("a dangling link") << "dangling"
                                         << "it cannot be read (No such file or directory)";
        QTest::newRow("a link to a file") << "link-to-file" << QString();
    }

    void whatIsNoFileIsRefusedUnread() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        const auto at = [this](const char* entry) { return folder.filePath(QLatin1StringView(entry)); };
        QVERIFY(makeFifo(at("fifo")));
        QVERIFY(QDir().mkdir(at("folder")));
        writeBytes(at("file"), sampleJson());
        QVERIFY(QFile::link(at("fifo"), at("link-to-fifo")));
        QVERIFY(QFile::link(at("folder"), at("link-to-folder")));
        // A link to a device, which this read refuses by the kind of entry it points at.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("link-to-device")));
        // A link to an entry that does not exist.
        QVERIFY(QFile::link(at("nothing"), at("dangling")));
        QVERIFY(QFile::link(at("file"), at("link-to-file")));
        // A Unix socket bound at a path leaves a socket entry in the folder.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(at("socket"));
        // At most the size of sun_path less one byte is copied, so the last byte of the zeroed
        // address stays as the terminator; a longer path would be cut.
        std::copy_n(socketPath.constData(),
                    std::min<qsizetype>(socketPath.size(), sizeof address.sun_path - 1), address.sun_path);
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

        const FileRead read = readRegularFile(folder.filePath(name), largestRecoveryBytes);
        ::close(listening);
        QDir(at("folder")).removeRecursively();
        QCOMPARE(read.problem, problem);
        // Bytes must be present exactly when there is no problem, and then they must be the file's
        // own bytes, read through the link.
        QCOMPARE(read.bytes.has_value(), problem.isEmpty());
        if (read.bytes)
            QCOMPARE(*read.bytes, sampleJson());
    }

    // A pipe, a folder or a link to either among the left files is passed over without a word, and
    // the real file beside them is offered.
    void leftEntriesThatAreNoFilesAreSkipped() {
        const auto at = [this](const char* entry) { return folder.filePath(QLatin1StringView(entry)); };
        QVERIFY(makeFifo(at("recovery-fifo.json")));
        QVERIFY(QFile::link(at("recovery-fifo.json"), at("recovery-link-to-fifo.json")));
        QVERIFY(QDir().mkdir(at("recovery-folder.json")));
        QVERIFY(QFile::link(at("recovery-folder.json"), at("recovery-link-to-folder.json")));
        QCOMPARE(writeRecoveryFile(at("recovery-left.json"), sample()), QString());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        // Only the real file is asked about; the pipe, the folder and the links to them raise no
        // question and no refusal.
        keeper->offerLeftRecoveries(); // a pipe opened to read would block here
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        // Three fields filled: the real file's sample was restored.
        QCOMPARE(guide->filledFieldCount(), 3);
        QVERIFY(QFileInfo(at("recovery-fifo.json")).exists());
        QVERIFY(QFileInfo(at("recovery-link-to-fifo.json")).isSymLink());
        // No .refused copy of the pipe exists: it was passed over, not set aside as broken.
        QVERIFY(!QFileInfo::exists(at("recovery-fifo.json.refused")));
        QDir(at("recovery-folder.json")).removeRecursively();
    }

    // Typing, a capture, Ctrl+Z and Clear are each kept unasked; Clear deletes the file.
    void eachChangeIsKept() {
        QVERIFY(files().isEmpty());
        QTest::keyClicks(field("IC503_1"), "3,6");
        // The first typed text makes two entries, the recovery file and its lock. Writing is not
        // immediate, so the check waits up to conditionWaitMs.
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 2, testing::conditionWaitMs); // the file and its lock
        guide->board().capture(measurementPoints[1], QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        guide->board().setReference(u"SN 4711");
        // Reads the kept file each time it is called. A file that is missing or refused gives an
        // empty Recovery, so the polled checks simply go on waiting.
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{2}, testing::conditionWaitMs);
        QCOMPARE(textsOf(kept().fields[1]), (QStringList{QStringLiteral("IC503_2"), QStringLiteral("3.7"),
                                                         QStringLiteral("Fluke 287")}));
        // A capture records when it was taken, so its time is above zero.
        QVERIFY(kept().fields[1].takenAtMs > 0);
        QCOMPARE(kept().reference, QStringLiteral("SN 4711"));
        // Undo removes the typed text, leaving only the captured field.
        field("IC503_1")->undo();
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{1}, testing::conditionWaitMs);
        guide->board().clear();
        // After Clear there is nothing to keep: both the file and its lock go.
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList(), testing::conditionWaitMs);
    }

    // The keeper sees the board, not the fields: each change of the board alone, with nothing else
    // scheduled before it, reaches the file.
    void eachChangeOfTheBoardAloneIsKept_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("meter");
        QTest::addColumn<QString>("reference");
        QTest::newRow("a capture") << 0 << QStringLiteral("3.7") << QStringLiteral("Fluke 287") << QString();
        // A restore carries its meter's name as a std::string; the keeper must see it like a
        // capture.
        QTest::newRow("a restore") << 1 << QStringLiteral("3.8") << QStringLiteral("practice meter")
                                   << QString();
        QTest::newRow("the reference alone")
            << 2 << QStringLiteral("3,6") << QString() << QStringLiteral("SN 4711");
    }
    void eachChangeOfTheBoardAloneIsKept() {
        QFETCH(int, change);
        QFETCH(QString, reading);
        QFETCH(QString, meter);
        QFETCH(QString, reference);
        QTest::keyClicks(field("IC503_1"), "3,6");
        // Forces the typed text out and waits, so that the board change that follows is the only
        // one pending.
        keeper->writeNow(); // nothing is left waiting to be written
        keeper->finishWriting();
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        QCOMPARE(kept().fields.size(), std::size_t{1});
        const MeasurementPoint& pin1 = measurementPoints[0];
        if (change == 0)
            guide->board().capture(pin1, reading, meter);
        else if (change == 1)
            guide->board().restore(pin1, reading, meter.toStdString());
        else
            guide->board().setReference(reference.toStdU16String());
        // Gives an empty list while the file has no field yet, so the polling compares without
        // touching an empty vector.
        const auto firstKept = [&kept] {
            const Recovery recovery = kept();
            return recovery.fields.empty() ? QStringList() : textsOf(recovery.fields.front());
        };
        QTRY_COMPARE_WITH_TIMEOUT(firstKept(), (QStringList{QStringLiteral("IC503_1"), reading, meter}),
                                  testing::conditionWaitMs);
        // The capture and restore rows expect an empty reference. The reference row expects the
        // typed text to stay in the first field, with no meter.
        QTRY_COMPARE_WITH_TIMEOUT(kept().reference, reference, testing::conditionWaitMs);
        guide->board().clear();
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList(), testing::conditionWaitMs);
    }

    // What a capture brings in is held to the limits, so that the file it writes is read back: a
    // meter that names itself at length, a reading and a reference longer than their fields.
    void whatComesInIsHeldToTheLimits() {
        // A meter's name of 1513 characters and, below, a reading of 40000 characters and a
        // reference of 1000, each beyond its limit.
        const QString longName = QStringLiteral("Agilent ") + QString(1505, u'X');
        guide->board().capture(measurementPoints[0], QString(40000, u'3'), longName);
        guide->board().setReference(std::u16string(1000, u'R'));
        keeper->writeNow();
        keeper->finishWriting();
        const RecoveryRead read = readRecoveryFile(keeper->path());
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        // The reading is cut to exactly longestReading characters.
        QCOMPARE(read.recovery->fields.front().text, QString(static_cast<qsizetype>(longestReading), u'3'));
        // The meter's name is cut one character short of its limit and ends with an ellipsis,
        // U+2026, so its length is exactly longestMeterName.
        QCOMPARE(read.recovery->fields.front().meter,
                 longName.left(static_cast<qsizetype>(longestMeterName) - 1) + QChar(0x2026));
        QCOMPARE(read.recovery->reference, QString(static_cast<qsizetype>(longestReference), u'R'));
    }

    // A meter's name goes into the file character for character, also one that begins with a byte
    // order mark, which a plain conversion from UTF-8 would drop.
    void aMetersNameIsKeptExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFFluke 287");
        // A name that is nothing but the mark must come back as that one character, not as an
        // empty text.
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
        QCOMPARE(read.recovery->fields.front().meter, name);
    }

    // A file of the first version is read by its own rule: its texts, meters and reference, and
    // nothing of what the second version added, even where a key of it stands.
    void aVersion1FileIsReadByItsOwnRule() {
        const RecoveryRead read = readRecoveryJson(version1Json);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        // Version 1 has no times, notes, board note or close record. Its texts keep their spaces
        // and comma as written.
        const Recovery expected{
            someTime,
            QStringLiteral("SN 4711"),
            {{QStringLiteral("IC503_1"), QStringLiteral(" 3,6 V"), QString(), 0, QString()},
             {QStringLiteral("IC503_2"), QStringLiteral("3.6012"),
              QStringLiteral("Agilent Technologies 34405A 1.0"), 0, QString()}},
            QString(),
            std::nullopt};
        QCOMPARE(*read.recovery, expected);
        // Keys of later versions with wrong types (a number as note, a bad time, a list as board
        // note, an empty close) must not make a version-1 file fail, since that version never
        // reads them.
        const QByteArray withLaterKeys = replaced(
            replaced(version1Json, "\"text\":\" 3,6 V\"", "\"text\":\" 3,6 V\",\"note\":7,\"time\":\"x\""),
            "\"fields\"", "\"boardNote\":[],\"closed\":{},\"fields\"");
        const RecoveryRead again = readRecoveryJson(withLaterKeys);
        QVERIFY2(again.recovery.has_value(), qPrintable(again.problem));
        QCOMPARE(*again.recovery, expected);

        // Offered as after a crash, and restored.
        writeBytes(folder.filePath(QStringLiteral("recovery-old.json")), version1Json);
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        // The count is the two fields of the version-1 file.
        QCOMPARE(asked.text, QStringLiteral("Harnvik did not close normally. Restore the 2 readings of board "
                                            "\u2068SN 4711\u2069 from 14 Dec 2026 10:42?"));
        QCOMPARE(field("IC503_2")->text(), QStringLiteral("3.6012"));
        // Version 1 kept no times, so the restored entry's time is 0.
        QCOMPARE(guide->board().model().entry(measurementPoints[1]).takenAtMs, std::int64_t{0});
    }

    // The close stays at once; what a saved report does not hold stays in the file, as it was at
    // the close (a write still waiting is done first), with the close's record, and the lock goes.
    void aCloseKeepsWhatIsUnsaved_data() {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QString>("noteAfter"); // a pin's note changed after the save
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("unsaved");
        // Rows: two readings unsaved (the typed IC503_1 and the capture on the fourth pin); a note
        // changed after the save, which counts 0 yet keeps the file; everything saved, which
        // removes it.
        QTest::newRow("two readings unsaved") << false << QString() << true << 2;
        QTest::newRow("a note unsaved") << true << QStringLiteral("cold joint") << true << 0;
        QTest::newRow("everything saved") << true << QString() << false << 0;
    }
    void aCloseKeepsWhatIsUnsaved() {
        QFETCH(bool, saveFirst);
        QFETCH(QString, noteAfter);
        QFETCH(bool, kept);
        QFETCH(int, unsaved);
        guide->show();
        QTest::keyClicks(field("IC503_1"), "3.6");
        guide->board().capture(measurementPoints[3], QStringLiteral("0.2"), QStringLiteral("Fluke 287"));
        guide->board().setNote(measurementPoints[3], QStringLiteral("\"hot\" \U0001F525"));
        guide->board().setBoardNote(QStringLiteral("came in dead"));
        guide->board().setReference(u"SN 4711");
        // Written and finished here, so that the one keystroke below is the only write still
        // waiting at the close.
        keeper->writeNow();
        keeper->finishWriting();
        if (saveFirst)
            guide->board().markSaved();
        if (!noteAfter.isEmpty())
            guide->board().setNote(measurementPoints[0], noteAfter);
        // Without a save, "1" is appended to make "3.61", and only the close writes it. With a
        // save, nothing is typed.
        QTest::keyClicks(field("IC503_1"), saveFirst ? "" : "1"); // a change still waiting to be written
        // One millisecond of margin on each side bounds the close record's time.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        // The board as the close will see it, taken just before closing.
        const Recovery atClose = keeper->snapshot();
        guide->close();
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        QVERIFY(!guide->isVisible());
        if (!kept) {
            QCOMPARE(files(), QStringList());
            return;
        }
        // Only the recovery file remains; its lock is gone.
        QCOMPARE(files(), QStringList{QFileInfo(keeper->path()).fileName()});
        const RecoveryRead read = readRecoveryFile(keeper->path());
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QVERIFY(read.recovery->closed.has_value());
        QCOMPARE(read.recovery->closed->unsaved, unsaved);
        QVERIFY(read.recovery->closed->at >= before && read.recovery->closed->at <= after);
        Recovery expected = atClose;
        // The close time is copied from the file, since it cannot be known exactly; everything
        // else must equal the snapshot.
        expected.closed = read.recovery->closed;
        QCOMPARE(*read.recovery, expected);
        QCOMPARE(read.recovery->fields.front().text,
                 saveFirst ? QStringLiteral("3.6") : QStringLiteral("3.61"));
        // The captured pin's field comes second; its note keeps its quotes and its astral
        // character.
        QCOMPARE(read.recovery->fields[1].note, QStringLiteral("\"hot\" \U0001F525"));
        QVERIFY(read.recovery->fields[1].takenAtMs > 0);
        guide.reset(); // the program ends: the file stays for the next start
        // Destroying the window does not remove the file left by the close.
        QCOMPARE(files().size(), 1);
    }

    // What a close left is offered in words of its own: how many readings no saved report holds,
    // the board and the close's time.
    void aClosedFileIsOfferedInItsOwnWords_data() {
        QTest::addColumn<int>("unsaved");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("question");
        // 14 unsaved readings with a reference: the count, the isolated reference and the close's
        // time, one minute after someTime.
        QTest::newRow("14 readings") << 14 << QStringLiteral("SN 4711")
                                     << "Harnvik was closed with 14 readings that are not in a saved report "
                                        "(board \u2068SN 4711\u2069, 14 Dec 2026 10:43). Restore them?";
        // One reading gives the singular and "Restore it?"; with no reference, the board part is
        // left out.
        QTest::newRow("1 reading, no reference")
            << 1 << QString()
            << "Harnvik was closed with 1 reading that is not in a saved report (14 Dec 2026 10:43). "
               "Restore it?";
        // A count of 0 means only notes are unsaved, and the question says so.
        QTest::newRow("notes alone")
            << 0 << QStringLiteral("SN 4711")
            << "Harnvik was closed with notes that are not in a saved report (board \u2068SN 4711\u2069, "
               "14 Dec 2026 10:43). Restore them?";
    }
    void aClosedFileIsOfferedInItsOwnWords() {
        QFETCH(int, unsaved);
        QFETCH(QString, reference);
        QFETCH(QString, question);
        const QString left = folder.filePath(QStringLiteral("recovery-closed.json"));
        QCOMPARE(writeRecoveryFile(left, closedSample(unsaved, reference)), QString());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        QCOMPARE(asked.text, question);
        // Ctrl+C on the box copies exactly the question shown.
        QCOMPARE(asked.copied, question);
        // Once the question is answered, the left file is gone; restoring filled three fields.
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(guide->filledFieldCount(), 3);
    }

    // A close, then a start in the same folder: the readings, sources, times and notes come back,
    // and the keyboard is in the first pin not measured.
    void aCloseAndTheNextStartBringTheBoardBack() {
        guide->show();
        // Text with spaces and a comma, which must come back exactly as typed.
        QTest::keyClicks(field("IC503_1"), " 3,6 ");
        guide->board().capture(measurementPoints[1], QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        guide->board().setNote(measurementPoints[1], QStringLiteral("probe slipped once"));
        guide->board().setNote(measurementPoints[5], QStringLiteral("pad lifted"));
        guide->board().setBoardNote(QStringLiteral("water damage"));
        // A copy of the model before the close, to compare the restored board against.
        const BoardModel before = guide->board().model();
        // The close leaves the file with its close record; newGuide then starts a keeper in the
        // same folder, as the next start would.
        guide->close();
        newGuide();
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        // Two readings: the typed IC503_1 and the capture on the second pin. Notes alone do not
        // add to the count.
        QVERIFY2(asked.text.startsWith(QStringLiteral("Harnvik was closed with 2 readings")),
                 qPrintable(asked.text));
        const BoardModel& after = guide->board().model();
        for (const MeasurementPoint& point : measurementPoints) {
            QCOMPARE(after.reading(point), before.reading(point));
            QCOMPARE(after.meterOf(point), before.meterOf(point));
            QCOMPARE(after.entry(point).note, before.entry(point).note);
            // Times are compared only for pins with a reading.
            if (!before.reading(point).empty())
                QCOMPARE(after.entry(point).takenAtMs, before.entry(point).takenAtMs);
        }
        QCOMPARE(after.boardNote(), before.boardNote());
        // The first pin without a reading is the third, prompted as Pin 3 on IC503.
        QCOMPARE(guide->promptCaption(), std::u16string(u"Measure Pin 3 on IC503"));
        guide->show();
        // The focus is checked only once the window is active, since it does not land before that.
        QVERIFY(QTest::qWaitForWindowActive(guide.get(), testing::conditionWaitMs));
        QCOMPARE(QApplication::focusWidget(), field("IC503_3"));
    }

    // A version 2 file is read by its rule: no unpowered readings and no known-good boards, even
    // where keys of them stand.
    void aVersion2FileIsReadByItsOwnRule() {
        // Only the version number changes, so the keys of unpowered readings and known-good boards
        // still stand in the JSON.
        const QByteArray version2 =
            replaced(recoveryJson(sampleWithUnpowered()), "\"version\":3", "\"version\":2");
        const RecoveryRead read = readRecoveryJson(version2);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        Recovery expected = sample();
        // Q304_1, which held only a resistance reading, remains as a field with empty texts.
        expected.fields.push_back({QStringLiteral("Q304_1"), QString(), QString(), 0, QString()});
        QCOMPARE(*read.recovery, expected);
    }

    // An unpowered reading alone, and the known-good boards, are kept within a second; a close with
    // only an unpowered reading unsaved keeps the file; the next start brings the readings, their
    // sources and times and the same known-good set back, without the reports it came from.
    void theUnpoweredReadingsAndTheKnownGoodBoardsComeBack() {
        guide->show();
        // An unpowered reading typed as text is kept as typed, unit included.
        guide->board().typeUnpowered(measurementPoints[2], ReadingKind::Diode, QStringLiteral("512 mV"));
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{1}, testing::conditionWaitMs);
        QCOMPARE(kept().fields[0].diode.text, QStringLiteral("512 mV"));
        const std::vector<KnownGoodBoard> good = sampleWithUnpowered().knownGood.boards;
        // The paths are kept as given, though they name no file; the restore below brings them
        // back unchanged.
        guide->board().setKnownGood(KnownGoodSet(good), {u"/gone/SN 12.csv", u"/gone/good.csv"});
        QTRY_COMPARE_WITH_TIMEOUT(kept().knownGood.boards.size(), std::size_t{2}, testing::conditionWaitMs);
        // After the save, only the capture that follows is unsaved, so the close counts 1.
        guide->board().markSaved();
        guide->board().captureUnpowered(measurementPoints[3], ReadingKind::Resistance, QStringLiteral("OL"),
                                        QStringLiteral("UNI-T UT61E"));
        const BoardModel before = guide->board().model();
        guide->close();
        // The close left the file in place, so it can be read directly.
        const RecoveryRead left = readRecoveryFile(keeper->path());
        QVERIFY2(left.recovery.has_value(), qPrintable(left.problem));
        QCOMPARE(left.recovery->closed->unsaved, 1);

        newGuide();
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QVERIFY2(asked.text.startsWith(QStringLiteral("Harnvik was closed with 1 reading")),
                 qPrintable(asked.text));
        const BoardModel& after = guide->board().model();
        for (const MeasurementPoint& point : measurementPoints) {
            QCOMPARE(after.entry(point).diode, before.entry(point).diode);
            QCOMPARE(after.entry(point).resistance, before.entry(point).resistance);
        }
        QVERIFY(after.entry(measurementPoints[3]).resistance.takenAtMs > 0);
        QCOMPARE(after.knownGoodFiles(),
                 (std::vector<std::u16string>{u"/gone/SN 12.csv", u"/gone/good.csv"}));
        QCOMPARE(after.knownGood().names(), before.knownGood().names());
        const std::optional<KnownGoodValue>& diode =
            after.knownGood().value(measurementPoints[0], ReadingKind::Diode);
        QVERIFY(diode.has_value());
        // 0.5120005 V gives 1,024,001 half-micro units; open is false because it is a number, not
        // OL.
        QCOMPARE(diode->median, (KindValue{.open = false, .halfMicros = 1'024'001}));
    }

    // With every pin measured there is nowhere to carry on: the pin selected stays.
    void aFullBoardRestoredKeepsTheSelection() {
        // No reference, no board note, no close record; every pin gets the reading "1".
        Recovery full{someTime, QString(), {}, QString(), std::nullopt};
        for (const MeasurementPoint& point : measurementPoints)
            full.fields.push_back(
                {QString::fromLatin1(point.field()), QStringLiteral("1"), QString(), 0, QString()});
        QCOMPARE(writeRecoveryFile(folder.filePath(QStringLiteral("recovery-full.json")), full), QString());
        // A pin is selected before the offer, to show the restore leaves it where it is.
        guide->selectPin(measurementPoints[7]);
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(guide->filledFieldCount(), static_cast<int>(measurementPoints.size()));
        // The selection stays on the eighth pin, prompted as Pin 8 on IC503.
        QCOMPARE(guide->board().model().selected(), &measurementPoints[7]);
        QCOMPARE(guide->promptCaption(), std::u16string(u"Measure Pin 8 on IC503"));
    }

    // The other Harnviks running are counted by their locks, also those with nothing kept yet; a
    // lock an ended one left without a file is cleared away; this program's own is not counted.
    void theOthersRunningAreCountedByTheirLocks() {
        const auto at = [this](const char* entry) { return folder.filePath(QLatin1StringView(entry)); };
        QLockFile withFile(at("recovery-a.json.lock"));
        QVERIFY(withFile.tryLock(0));
        writeBytes(at("recovery-a.json"), sampleJson());
        QLockFile withoutFile(at("recovery-b.json.lock"));
        QVERIFY(withoutFile.tryLock(0));
        // A lock in Qt's format with this program's name and host and a process number this file
        // uses for a process that has ended.
        const QByteArray ended = "4194303\n" +
                                 QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() +
                                 "\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        // An ended lock with no file beside it, which is cleared away.
        writeBytes(at("recovery-c.json.lock"), ended);
        // An ended lock with its file, which stays so that a start can offer the file.
        writeBytes(at("recovery-d.json.lock"), ended);
        writeBytes(at("recovery-d.json"), sampleJson());
        // A pipe where a lock should be is not counted, and opening it is avoided.
        QVERIFY(makeFifo(at("recovery-e.json.lock")));
        // A program that runs, but is no Harnvik: its lock counts no more than when offering.
        writeBytes(at("recovery-f.json.lock"), lockOfAnotherProgram());
        writeBytes(at("recovery-f.json"), sampleJson());
        // Holds this keeper's lock for the run before counting; its own lock is left out of its
        // own count.
        keeper->holdLockForTheRun();
        // Counted: a (held, with a file) and b (held, without one). c, d, e and f are not.
        QCOMPARE(keeper->othersRunning(), 2);
        QVERIFY(!QFileInfo::exists(at("recovery-c.json.lock")));
        QVERIFY(QFileInfo::exists(at("recovery-d.json.lock"))); // its file is offered at a start
        QVERIFY(QFileInfo::exists(at("recovery-d.json")));

        // This keeper's lock, held for its run, counts while nothing is kept and after a Clear.
        testing::WindowWithBoard other;
        auto* otherKeeper = new RecoveryKeeper(other.asGuide(), other.board(), folder.path());
        // A second keeper in the same folder counts a, b and the first keeper's held lock.
        QCOMPARE(otherKeeper->othersRunning(), 3);
        guide->board().type(measurementPoints[0], QStringLiteral("1"));
        keeper->writeNow();
        keeper->finishWriting();
        QVERIFY(QFileInfo::exists(keeper->path()));
        guide->board().clear();
        keeper->writeNow();
        keeper->finishWriting();
        QVERIFY(!QFileInfo::exists(keeper->path()));
        QCOMPARE(otherKeeper->othersRunning(), 3);
        // Closing with nothing unsaved removes the lock as well, so the count drops back to 2.
        guide->close(); // nothing unsaved: the lock goes with the window
        QCOMPARE(otherKeeper->othersRunning(), 2);
        QVERIFY(!QFileInfo::exists(keeper->path() + QStringLiteral(".lock")));
    }

    // A second guide opens 32 px right of and below the first for each one running, never past the
    // screen's edge; the first exactly where it always opened.
    void aSecondGuideOpensOffsetFromTheFirst_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("others");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1920, 1080);
        // Centred: (1920 − 801) / 2 = 559 after truncation and (1080 − 690) / 2 = 195.
        QTest::newRow("the first") << screen << 0 << QPoint(559, 195);
        // Each guide already running shifts the window by 32 px: one gives 591, 227; three give 96
        // px, 655, 291.
        QTest::newRow("a second") << screen << 1 << QPoint(591, 227);
        QTest::newRow("a fourth") << screen << 3 << QPoint(655, 291);
        // Seven others would put y at 195 + 224 = 419, past 1080 − 690 = 390, so y stops at 390
        // while x goes on to 783.
        QTest::newRow("past the bottom") << screen << 7 << QPoint(783, 390);
        // Forty others would put x at 559 + 1280 = 1839, so it stops at 1920 − 801 = 1119.
        QTest::newRow("past both edges") << screen << 40 << QPoint(1119, 390);
        // Centred within the area below the panel: y = 40 + (1040 − 690) / 2 = 215, plus 32 gives
        // 247.
        QTest::newRow("below a panel") << QRect(0, 40, 1920, 1040) << 1 << QPoint(591, 247);
        // An area of exactly the window's size leaves no room to move: its top-left corner.
        QTest::newRow("exactly the window's size") << QRect(10, 20, 801, 690) << 2 << QPoint(10, 20);
        // In an area shorter than the window, y stays at the area's top, 40.
        QTest::newRow("too tall") << QRect(0, 40, 1920, 600) << 1 << QPoint(591, 40);
    }
    void aSecondGuideOpensOffsetFromTheFirst() {
        QFETCH(QRect, available);
        QFETCH(int, others);
        QFETCH(QPoint, place);
        const QSize window(801, 690);
        QCOMPARE(placeAfterOthers(available, window, others), place);
        // With no others, the placement equals placeOnScreen's.
        QCOMPARE(placeAfterOthers(available, window, 0), placeOnScreen(available, window));
    }

    void aFileThatCannotBeWrittenIsSaidOnce() {
        // A plain file stands where the keeper's folder path needs a folder, so no recovery file
        // can be made under it.
        writeBytes(folder.filePath(QStringLiteral("plain")), "a file, not a folder");
        guide = std::make_unique<testing::WindowWithBoard>();
        keeper = new RecoveryKeeper(guide->asGuide(), guide->board(),
                                    folder.filePath(QStringLiteral("plain/recovery")));
        field("IC503_1")->setText(QStringLiteral("1"));
        keeper->writeNow();
        keeper->finishWriting();
        field("IC503_2")->setText(QStringLiteral("2"));
        keeper->writeNow();
        keeper->finishWriting();
        // Two failing writes give one problem message. It is not modal, so typing goes on and the
        // text stays in its field.
        const QList<QMessageBox*> said = guide->findChildren<QMessageBox*>(QStringLiteral("recoveryProblem"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front()->text().contains(QStringLiteral("cannot be kept")),
                 qPrintable(said.front()->text()));
        QVERIFY(!said.front()->isModal());
        QCOMPARE(field("IC503_2")->text(), QStringLiteral("2"));
    }

    // What a program that was killed left: offered in a question of its own, Restore the default.
    void aLeftFileIsOffered_data() {
        QTest::addColumn<QString>("button"); // clicked; none: Enter
        QTest::addColumn<bool>("restored");
        // Enter takes the default button, which is Restore; the second row clicks Discard instead.
        QTest::newRow("Enter: Restore") << QString() << true;
        QTest::newRow("Discard") << QStringLiteral("Discard") << false;
    }

    void aLeftFileIsOffered() {
        QFETCH(QString, button);
        QFETCH(bool, restored);
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        QCOMPARE(writeRecoveryFile(left, sample(QStringLiteral(" 3,6 "))), QString());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return, button);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        QCOMPARE(asked.text, QStringLiteral("Harnvik did not close normally. Restore the 3 readings of board "
                                            "\u2068SN 4711\u2069 from 14 Dec 2026 10:42?"));
        // The left file is removed both when restored and when discarded.
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(field("IC503_1")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(field("Q304_3")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(guide->filledFieldCount(), restored ? 3 : 0);
        const BoardModel& model = guide->board().model();
        QCOMPARE(model.meterOf(measurementPoints[2]),
                 restored ? std::string("Agilent Technologies 34405A") : std::string());
        // The sample's captured field is the third pin's; its meter, time and note come back only
        // when restored.
        QCOMPARE(model.entry(measurementPoints[2]).takenAtMs, restored ? someTimeMs : 0);
        QCOMPARE(model.entry(measurementPoints[2]).note, restored ? std::u16string(u"resoldered") : u"");
        QCOMPARE(model.entry(measurementPoints[4]).note, restored ? std::u16string(u"no pad") : u"");
        QCOMPARE(model.boardNote(), restored ? std::u16string(u"came in dead") : u"");
        QCOMPARE(model.reference(), restored ? std::u16string(u"SN 4711") : std::u16string());
        // The restored board is kept at once, in this program's own file.
        QCOMPARE(readRecoveryFile(keeper->path()).recovery.has_value(), restored);
        // Restored, the first pin not measured is selected, as a click would; discarded, none is.
        QCOMPARE(guide->promptCaption(), restored ? std::u16string(u"Measure Pin 2 on IC503") : u"");
        QCOMPARE(model.selected(), restored ? &measurementPoints[1] : nullptr);
    }

    // A file a running Harnvik holds is neither offered, taken nor changed.
    void aHeldFileIsLeftAlone() {
        const QString held = folder.filePath(QStringLiteral("recovery-held.json"));
        QCOMPARE(writeRecoveryFile(held, sample()), QString());
        // Holds the lock as a running program would.
        QLockFile lock(held + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        const QByteArray before = [&held] {
            QFile file(held);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // No answer is queued, so the test depends on no question being shown.
        keeper->offerLeftRecoveries(); // a question would block here
        QTest::keyClicks(field("IC503_1"), "1");
        keeper->writeNow();
        keeper->finishWriting();
        QFile file(held);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(guide->filledFieldCount(), 1);
        // The keeper writes into a path of its own, not into the held file.
        QVERIFY(keeper->path() != held);
    }

    // A lock that shows no Harnvik running on this host hides nothing: the file is offered.
    void aDamagedLockHidesNothing_data() {
        // The rows "folder", "full folder", "pipe" and "link to a pipe" say what to make in place
        // of a lock file; any other row holds the lock's bytes.
        QTest::addColumn<QByteArray>("lock"); // the lock file's bytes, or what it is instead
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("garbage") << QByteArray("\x89PNG garbage\n\xff\xfe");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a folder") << QByteArray("folder");
        QTest::newRow("a folder holding a file") << QByteArray("full folder");
        QTest::newRow("a named pipe") << QByteArray("pipe");
        QTest::newRow("a link to a named pipe") << QByteArray("link to a pipe");
        const QByteArray ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        // This process's own number and name, but under another host.
        QTest::newRow("another host") << ownPid + "\n" + ownName + "\nanother-" + host + "\n";
        QTest::newRow("an ended process") << "4194303\n" + ownName + "\n" + host + "\n";
        // No host line at all.
        QTest::newRow("no host") << ownPid + "\n" + ownName + "\n";
        QTest::newRow("a running program that is no Harnvik") << lockOfAnotherProgram();
        // This process's own number and host, but a different program's name.
        QTest::newRow("another program's lock") << ownPid + "\nsomething-else\n" + host + "\n";
    }

    void aDamagedLockHidesNothing() {
        QFETCH(QByteArray, lock);
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        const QString lockPath = left + QStringLiteral(".lock");
        QCOMPARE(writeRecoveryFile(left, sample()), QString());
        // "folder" and "full folder" both end in "folder"; the second also gets a file inside.
        if (lock.endsWith("folder")) {
            QVERIFY(QDir().mkdir(lockPath));
            if (lock == "full folder")
                writeBytes(lockPath + QStringLiteral("/inside"), "x");
        } else if (lock == "pipe") {
            QVERIFY(makeFifo(lockPath));
        } else if (lock == "link to a pipe") {
            QVERIFY(makeFifo(folder.filePath(QStringLiteral("pipe"))));
            QVERIFY(QFile::link(folder.filePath(QStringLiteral("pipe")), lockPath));
        } else {
            writeBytes(lockPath, lock);
        }
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        QCOMPARE(guide->filledFieldCount(), 3);
        QVERIFY(!QFileInfo::exists(left));
        // The lock goes too. A lock that was a folder is moved aside as .stale, removed below
        // before the next test.
        QVERIFY(!QFileInfo::exists(lockPath));
        QDir(lockPath + QStringLiteral(".stale")).removeRecursively();
    }

    // A reference's own direction marks stay inside it: the date after it reads as written.
    void theQuestionIsolatesTheReference() {
        const QString left = folder.filePath(QStringLiteral("recovery-left.json"));
        // A reference that begins with U+202E; isolating marks around it keep it from reversing
        // the date after it.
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
        // Only the first 40 bytes: JSON cut short.
        writeBytes(left, sampleJson().left(40));
        DialogAnswer said;
        answerNextBox(said, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(said.name, QStringLiteral("recoveryRefused"));
        QVERIFY2(said.text.contains(QStringLiteral("cannot be restored: it is damaged or cut short")),
                 qPrintable(said.text));
        QVERIFY(!QFileInfo::exists(left));
        // The broken file is set aside under a .refused name instead of being deleted.
        QVERIFY(QFileInfo::exists(left + QStringLiteral(".refused")));
        QCOMPARE(guide->filledFieldCount(), 0);
    }

    // However many damaged files a start finds, it says so once, with their count, and sets each aside.
    void manyBrokenFilesAreSaidOnce() {
        // Two hundred files that are all cut short.
        constexpr int broken = 200;
        for (int at = 0; at < broken; ++at)
            writeBytes(folder.filePath(QStringLiteral("recovery-%1.json").arg(at)), sampleJson().left(40));
        // Counts every modal box, so a second message here would show as a count of 2.
        const ModalCounter shown;
        keeper->offerLeftRecoveries();
        QCOMPARE(shown.count(), 1);
        QVERIFY2(shown.texts().front().startsWith(QStringLiteral(
                     "The readings kept by 200 earlier runs of Harnvik cannot be restored. The first: "
                     "it is damaged or cut short")),
                 qPrintable(shown.texts().front()));
        // Each of the 200 files is set aside as .refused.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.refused")}, QDir::Files).size(), broken);
        QCOMPARE(guide->filledFieldCount(), 0);
    }

    // A folder that cannot be written, so that a stale lock stays: the file is offered all the same,
    // and the start says that it stays, to be offered again.
    void aFileInAReadOnlyFolderIsOffered() {
        // A 1 MiB tmpfs, used only when chmod cannot stop writes.
        SmallDisk disk("1m");
        QString readOnly = folder.filePath(QStringLiteral("read-only"));
        const auto leave = [](const QString& in) {
            QCOMPARE(writeRecoveryFile(QDir(in).filePath(QStringLiteral("recovery-left.json")), sample()),
                     QString());
            // A stale lock with an ended process number. It cannot be cleared in a read-only
            // folder, which is what the test needs.
            writeBytes(QDir(in).filePath(QStringLiteral("recovery-left.json.lock")),
                       "4194303\nHarnvik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        };
        QVERIFY(QDir().mkdir(readOnly));
        leave(readOnly);
        // Read and search only: entries can be read but not created, removed or renamed.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
        // Write access comes back at the end, so the next init can empty the folder.
        const auto writableAgain = qScopeGuard([&readOnly] {
            QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Root ignores these bits, so a read-only tmpfs mount takes the folder's place.
        if (writable(readOnly)) { // root: a tmpfs mounted read-only instead
            if (!disk.mounted())
                QSKIP("running as root, where chmod does not stop writes, and no tmpfs can be mounted here");
            readOnly = disk.path();
            leave(readOnly);
            QVERIFY(disk.makeReadOnly());
            QVERIFY(!writable(readOnly));
        }
        guide = std::make_unique<testing::WindowWithBoard>();
        keeper = new RecoveryKeeper(guide->asGuide(), guide->board(), readOnly);
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        // Two answers queued in order: the restore question, then the message that the file stays.
        DialogAnswer said;
        answerNextBox(said, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(asked.name, QStringLiteral("recoveryQuestion"));
        QCOMPARE(guide->filledFieldCount(), 3);
        QCOMPARE(said.name, QStringLiteral("recoveryRefused"));
        QCOMPARE(said.text,
                 QStringLiteral("The recovery file \u2068recovery-left.json\u2069 in \u2068%1\u2069 "
                                "cannot be removed or set aside, as the folder cannot be changed; "
                                "the next start offers it again.")
                     .arg(QDir::toNativeSeparators(readOnly)));
        QVERIFY(QFileInfo::exists(QDir(readOnly).filePath(QStringLiteral("recovery-left.json"))));
    }

    // A full disk at the close: the close says so, and the next start offers what was kept while the
    // program ran in words that say what happened, not as after a crash.
    void aCloseOntoAFullDiskIsSaid() {
        // A 64 KiB tmpfs, filled after the first write.
        const SmallDisk disk("64k");
        if (!disk.mounted())
            QSKIP("no tmpfs can be mounted here (mounting needs root)");
        guide = std::make_unique<testing::WindowWithBoard>();
        keeper = new RecoveryKeeper(guide->asGuide(), guide->board(), disk.path());
        field("IC503_1")->setText(QStringLiteral("3.6"));
        keeper->writeNow();
        keeper->finishWriting();
        // The time of the last successful write, which the close message names as HH:mm.
        const QDateTime kept = QFileInfo(keeper->path()).lastModified();
        disk.fill(0);
        // 20000 characters, which the full disk cannot take, so the write at the close fails.
        field("IC503_2")->setText(QString(20000, u'7'));
        DialogAnswer atClose;
        answerNextBox(atClose, Qt::Key_Return);
        guide->close();
        QCOMPARE(atClose.text,
                 QStringLiteral("The readings not in a saved report could not be written at the "
                                "close: the disk is full. The next start offers them as they "
                                "were kept at %1; what changed after that is lost.")
                     .arg(QLocale::c().toString(kept, QStringLiteral("HH:mm"))));
        // A new start on the same disk finds the file as it was kept before the disk filled.
        newGuideIn(disk.path());
        DialogAnswer asked;
        answerNextBox(asked, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QVERIFY2(
            asked.text.startsWith(QStringLiteral("Harnvik was closed, but the disk was full, so the readings "
                                                 "could not be written at the close. Restore the 1 reading "
                                                 "as kept at ")),
            qPrintable(asked.text));
        // The value kept before the disk filled comes back; the later reading is lost.
        QCOMPARE(field("IC503_1")->text(), QStringLiteral("3.6"));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
