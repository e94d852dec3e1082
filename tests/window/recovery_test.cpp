// The recovery file's reader and writer over tables of texts and broken files, and the keeper in
// the real window: when it writes, when it deletes, what a start offers back.
#include "guide/measurement_table.h"
#include "window/application.h"
#include "window/dialogs.h"
#include "window/main_window.h"
#include "window/recovery_file.h"
#include "window/recovery_keeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace harnvik;

namespace {

const QDateTime someTime(QDate(2026, 12, 14), QTime(10, 42, 7, 120));

Recovery sample(const QString& text = QStringLiteral("3.6"),
                const QString& reference = QStringLiteral("SN 4711")) {
    return {
        someTime,
        reference,
        {{QStringLiteral("IC503_1"), text, QString()},
         {QStringLiteral("IC503_3"), QStringLiteral("0.1"), QStringLiteral("Agilent Technologies 34405A")},
         {QStringLiteral("Q304_3"), text, QString()}}};
}

QByteArray sampleJson() {
    return recoveryJson(sample());
}

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(from, to);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Answers the next message box with a key, or by clicking the button of that text, and keeps its
// text and object name.
struct DialogAnswer {
    QString text;
    QString name;
};
void answerNextBox(DialogAnswer& answer, Qt::Key key, const QString& button = {}) {
    answerNextDialog([&answer, key, button](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box != nullptr);
        answer = {box->text(), box->objectName()};
        if (button.isEmpty())
            QTest::keyClick(box, key);
        for (QAbstractButton* each : box->buttons())
            if (each->text() == button)
                each->click();
    });
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> guide;
    RecoveryKeeper* keeper = nullptr;

    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    void newGuide() {
        guide = std::make_unique<MainWindow>();
        keeper = new RecoveryKeeper(*guide, folder.path());
    }

private slots:
    void initTestCase() { prepareApplication(); }

    void init() {
        QVERIFY(folder.isValid());
        for (const QString& name : files())
            QFile::remove(folder.filePath(name));
        newGuide();
    }

    void cleanup() { guide.reset(); }

    void whatIsWrittenIsReadBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks and a comma") << QStringLiteral("  3,6 V ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"\\\"\\u0000");
        QTest::newRow("control characters") << QStringLiteral("\u0001\t\r\n\u007F");
        QTest::newRow("astral") << QString::fromUtf16(u"\U0001F50B");
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF1");
        QTest::newRow("a NUL") << QString(QChar(0)) + QStringLiteral("x");
        QTest::newRow("a megabyte") << QString(1 << 20, u'7');
    }

    void whatIsWrittenIsReadBackExactly() {
        QFETCH(QString, text);
        const QString path = folder.filePath(QStringLiteral("r.json"));
        QCOMPARE(writeRecoveryFile(path, sample(text, text)), QString());
        const RecoveryRead read = readRecoveryFile(path);
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QCOMPARE(*read.recovery, sample(text, text));
    }

    // Refused whole, in words: nothing of such a file is restored.
    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QByteArray json = sampleJson();
        const QByteArray field = "{\"name\":\"IC503_1\",\"text\":\"3.6\"}";
        QTest::newRow("empty") << QByteArray() << "damaged or cut short";
        QTest::newRow("cut short") << json.left(json.size() - 3) << "damaged or cut short";
        QTest::newRow("damaged") << replaced(json, "\"fields\":[", "\"fields\":[[") << "damaged or cut short";
        QTest::newRow("not UTF-8") << replaced(json, "SN 4711", "SN \xff\xfe") << "damaged or cut short";
        QTest::newRow("another JSON") << QByteArray("{\"a\":1}") << "not a Harnvik recovery file";
        QTest::newRow("a JSON array") << QByteArray("[1,2]") << "not a Harnvik recovery file";
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << "damaged or cut short";
        QTest::newRow("a later version")
            << replaced(json, "\"version\":1", "\"version\":2") << "later Harnvik (version 2)";
        QTest::newRow("a fractional version")
            << replaced(json, "\"version\":1", "\"version\":1.5") << "no valid version";
        QTest::newRow("no version") << replaced(json, "\"version\":1", "\"versio\":1") << "no valid version";
        QTest::newRow("no time") << replaced(json, "\"lastChange\"", "\"lastchange\"")
                                 << "time of the last change";
        QTest::newRow("no reference")
            << replaced(json, "\"reference\":\"SN 4711\"", "\"reference\":4711") << "no reference";
        QTest::newRow("fields not a list")
            << replaced(json, "\"fields\":[", "\"fields\":\"x\",\"f\":[") << "no list of fields";
        QTest::newRow("a field without a text")
            << replaced(json, "\"text\":\"0.1\"", "\"txt\":\"0.1\"") << "not a name with a text";
        QTest::newRow("a number for a text")
            << replaced(json, "\"text\":\"0.1\"", "\"text\":0.1") << "not a name with a text";
        QTest::newRow("an unknown field")
            << replaced(json, "IC503_3", "IC503_9") << "does not have (IC503_9)";
        QTest::newRow("a picture's name")
            << replaced(json, "IC503_3", "Picture1") << "does not have (Picture1)";
        QTest::newRow("a name of a megabyte")
            << replaced(json, "IC503_3", QByteArray(1 << 20, 'I')) << "does not have";
        QTest::newRow("a meter of a megabyte")
            << replaced(json, "Agilent Technologies 34405A", QByteArray(1 << 20, 'A'))
            << "too long for a meter";
        QTest::newRow("the same field twice")
            << replaced(json, "\"fields\":[", "\"fields\":[" + field + ',') << "names field IC503_1 twice";
    }

    void brokenFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const RecoveryRead read = readRecoveryJson(bytes);
        QVERIFY(!read.recovery.has_value());
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    }

    void aFileOver64MiBIsRefusedUnread() {
        const QString path = folder.filePath(QStringLiteral("huge.json"));
        {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(largestRecoveryBytes + 1));
        }
        QCOMPARE(readRecoveryFile(path).problem, QStringLiteral("it is larger than 64 MiB"));
    }

    // Typing, a capture, Ctrl+Z and Clear are each kept within a second; Clear deletes the file.
    void eachChangeIsKeptWithinASecond() {
        QVERIFY(files().isEmpty());
        QTest::keyClicks(field("IC503_1"), "3,6");
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 2, 1000); // the file and its lock
        guide->enterReading(measurementPoints[1], QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        guide->record().setReference(u"SN 4711");
        const auto kept = [this] { return readRecoveryFile(keeper->path()).recovery.value_or(Recovery{}); };
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{2}, 1000);
        QCOMPARE(kept().fields[1], (RecoveredField{QStringLiteral("IC503_2"), QStringLiteral("3.7"),
                                                   QStringLiteral("Fluke 287")}));
        QCOMPARE(kept().reference, QStringLiteral("SN 4711"));
        field("IC503_1")->undo();
        QTRY_COMPARE_WITH_TIMEOUT(kept().fields.size(), std::size_t{1}, 1000);
        guide->clearReadings();
        QTRY_COMPARE_WITH_TIMEOUT(files(), QStringList(), 1000);
    }

    void aNormalCloseDeletesTheFile() {
        guide->show();
        QTest::keyClicks(field("IC503_1"), "3.6");
        keeper->writeNow();
        keeper->finishWriting();
        QCOMPARE(files().size(), 2);
        guide->close();
        QCOMPARE(files(), QStringList());
    }

    void aFileThatCannotBeWrittenIsSaidOnce() {
        writeBytes(folder.filePath(QStringLiteral("plain")), "a file, not a folder");
        guide = std::make_unique<MainWindow>();
        keeper = new RecoveryKeeper(*guide, folder.filePath(QStringLiteral("plain/recovery")));
        field("IC503_1")->setText(QStringLiteral("1"));
        keeper->writeNow();
        keeper->finishWriting();
        field("IC503_2")->setText(QStringLiteral("2"));
        keeper->writeNow();
        keeper->finishWriting();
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
        QCOMPARE(asked.text,
                 QStringLiteral("Harnvik did not close normally. Restore the 3 readings of board SN 4711 "
                                "from 14 Dec 2026 10:42?"));
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(field("IC503_1")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(field("Q304_3")->text(), restored ? QStringLiteral(" 3,6 ") : QString());
        QCOMPARE(guide->filledFieldCount(), restored ? 3 : 0);
        QCOMPARE(guide->record().meterOf(measurementPoints[2]),
                 restored ? std::string("Agilent Technologies 34405A") : std::string());
        QCOMPARE(guide->record().reference(), restored ? std::u16string(u"SN 4711") : std::u16string());
        // The restored board is kept at once, in this program's own file.
        QCOMPARE(readRecoveryFile(keeper->path()).recovery.has_value(), restored);
        QCOMPARE(guide->promptCaption(), std::u16string());
    }

    // A file a running Harnvik holds is neither offered, taken nor changed.
    void aHeldFileIsLeftAlone() {
        const QString held = folder.filePath(QStringLiteral("recovery-held.json"));
        QCOMPARE(writeRecoveryFile(held, sample()), QString());
        QLockFile lock(held + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        const QByteArray before = [&held] {
            QFile file(held);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        keeper->offerLeftRecoveries(); // a question would block here
        QTest::keyClicks(field("IC503_1"), "1");
        keeper->writeNow();
        keeper->finishWriting();
        QFile file(held);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(guide->filledFieldCount(), 1);
        QVERIFY(keeper->path() != held);
    }

    void aBrokenFileIsRefusedAndSetAside() {
        const QString left = folder.filePath(QStringLiteral("recovery-broken.json"));
        writeBytes(left, sampleJson().left(40));
        DialogAnswer said;
        answerNextBox(said, Qt::Key_Return);
        keeper->offerLeftRecoveries();
        QCOMPARE(said.name, QStringLiteral("recoveryRefused"));
        QVERIFY2(said.text.contains(QStringLiteral("cannot be restored: it is damaged or cut short")),
                 qPrintable(said.text));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(left + QStringLiteral(".refused")));
        QCOMPARE(guide->filledFieldCount(), 0);
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
