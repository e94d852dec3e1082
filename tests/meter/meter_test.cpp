#include "core/fitted_label.h"
#include "core/text.h"
#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/device_chooser.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "meter/sigrok_processes.h"
#include "report/report.h"
#include "report/report_actions.h"
#include "report/report_csv.h"
#include "tests/support/beside_test_binary.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/command_line.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

#if defined(Q_OS_LINUX)
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

using namespace harnvik;
using harnvik::meter::MeterSession;

namespace {

// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
// sigrok-cli lists its drivers in half a second, and in seconds while the machine builds beside it.
constexpr int listingMs = 15000;
// What waits on a child process starting or ending, or on the session's own watchdogs: generous, as
// a loaded machine under the sanitizers starts processes slowly, and only a failure waits it out.
constexpr int processMs = 60000;
// The meter is live again within 3 s of answering; twice that on a busy machine.
constexpr int backAfterSilenceMs = 6000;

// The darkest pixel of a label's text: black digits are live, grey ones stale.
int darkestLightness(QWidget* label) {
    const QImage image = label->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}
constexpr int blackDigits = 60;

QString explained(meter::Refusal refusal) {
    return QString::fromUtf8(meter::explain(refusal).data(),
                             static_cast<qsizetype>(meter::explain(refusal).size()));
}

#if defined(Q_OS_LINUX)
// The acquiring sigrok-cli whose parent is the given process, 0 while there is none.
pid_t sigrokChildOf(qint64 parent) {
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        QFile commandLine(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().contains("--continuous"))
            continue;
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(sigrok-cli)") && fields.size() > 1 && fields[1].toLongLong() == parent)
            return static_cast<pid_t>(entry.toInt());
    }
    return 0;
}

// A stand-in sigrok-cli: a shell script, run as sigrok-cli would be.
QString standInSigrokCli(const QTemporaryDir& folder, const QByteArray& script) {
    QString path = folder.filePath(QStringLiteral("sigrok-cli"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return {};
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The process groups of the live processes whose environment holds the marker, one entry each.
QList<qint64> groupsOfMarked(const QByteArray& marker) {
    QList<qint64> groups;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        QFile environment(proc.filePath(entry + QStringLiteral("/environ")));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().contains(marker))
            continue; // a zombie has no environment left
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2)
            groups << fields[2].toLongLong();
    }
    return groups;
}

// A stand-in acquisition that gives one reading, then waits for the line that asks it to stop, deaf
// to SIGTERM from the start; what it does then follows.
QByteArray readingThenOnStop(const QByteArray& onStop) {
    return "#!/bin/sh\n"
           "case \" $* \" in\n"
           "*\" --scan \"*) printf 'The following devices were found:\\n"
           "scpi-dmm - Stand-in 1.0 with 1 channel: P1\\n'; exit 0 ;;\n"
           "*\" --continuous \"*) ;;\n"
           "*) exit 0 ;;\n"
           "esac\n"
           "trap '' TERM\n"
           "echo 'P1: 3.601200 V DC'\n"
           "read -r _\n" +
           onStop + '\n';
}

// A stopped process prints far more than this; Qt holds a pipe's read or two while it reads on.
constexpr qint64 heldAfterStopBound = qint64{1} << 20;

// The most memory this process has held, in KiB.
qint64 peakResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}
#endif

} // namespace

class MeterTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<FakeMeter> fakeMeter;

    QString prompt() const { return guide->findChild<QLabel*>(QStringLiteral("Information"))->text(); }
    MeterSession& session() const { return meterWindow()->session(); }
    // The whole text, also where the label shows it shortened.
    QString rememberedDevice() const { return Settings::lastDevice(); }
    // Every control of the meter window where it lies in the window, and the window's size.
    QList<std::pair<QString, QRect>> meterLayout() const {
        QList<std::pair<QString, QRect>> places{{QStringLiteral("the window"), meterWindow()->rect()}};
        for (const QWidget* control : meterWindow()->findChildren<QWidget*>())
            places.emplaceBack(control->objectName() + QLatin1StringView(control->metaObject()->className()),
                               QRect(control->mapTo(meterWindow(), QPoint(0, 0)), control->size()));
        return places;
    }
    QListWidget* driverList() const { return meterControl<QListWidget>("drivers"); }
    QListWidgetItem* driverItem(const QString& name) const {
        for (int row = 0; row < driverList()->count(); ++row)
            if (driverList()->item(row)->data(Qt::UserRole).toString() == name)
                return driverList()->item(row);
        return nullptr;
    }
    QString highlightedDriver() const {
        return driverList()->currentItem() != nullptr
                   ? driverList()->currentItem()->data(Qt::UserRole).toString()
                   : QString();
    }
    void connectToFakeMeter() {
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
    }
    template <typename T> T* meterControl(const char* name) const {
        return meterWindow()->findChild<T*>(QLatin1StringView(name));
    }
    // The meter window opened with Ctrl+M, the device typed, and Enter: connecting remembers it.
    void connectByHand(const QString& device) {
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(meterWindow() != nullptr);
        auto* line = meterControl<QLineEdit>("device");
        line->setText(device);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(session().device(), device);
    }

    // The settings file as a hand edit or damage leaves it, read by the program started anew.
    void restartWithSettings(const QByteArray& meterSection) {
        program.reset();
        const QFileInfo path(Settings::fileName());
        QVERIFY(QDir().mkpath(path.absolutePath()));
        QFile file(path.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("[meter]\n" + meterSection + '\n') > 0);
        file.close();
        QVERIFY(startProgram());
    }

    std::optional<IsolatedSettings> settings_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings_.emplace();
        fakeMeter = std::make_unique<FakeMeter>();
        QVERIFY(startProgram());
    }

    void cleanup() {
        program.reset();
        fakeMeter.reset();
        settings_.reset();
    }

    void capturesIntoTheSelectedPinAndMovesOn() {
        QLineEdit* pin7 = field("IC503_7");
        QTest::mouseClick(pin7, Qt::LeftButton);
        QTest::keyClicks(pin7, "9");
        connectToFakeMeter();
        QCOMPARE(meterSays("model"), QStringLiteral("Meter: Agilent Technologies 34405A 1.0"));
        QCOMPARE(meterSays("reading"), QStringLiteral("3.601200 V DC"));
        QCOMPARE(meterSays("target"), QStringLiteral("IC503 pin 7, expected between 2.8 V and 4.3 V"));

        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_COMPARE(pin7->text(), QStringLiteral("3.6012"));
        QCOMPARE(pin7->cursorPosition(), 0);
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 8 on IC503"));
        QCOMPARE(guide->focusWidget(), field("IC503_8"));
        QTRY_COMPARE(faceOf(pin7), QColor(Qt::green));

        // F2 in the meter window captures just the same, into the pin now selected.
        QTest::keyClick(meterWindow(), Qt::Key_F2);
        QTRY_COMPARE(field("IC503_8")->text(), QStringLiteral("3.6012"));
        QTRY_COMPARE(faceOf(field("IC503_8")), QColor(Qt::red));
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC521"));

        // The record names the meter as sigrok-cli did, the report's CSV too; typing makes it typed.
        QCOMPARE(guide->board().model().meterOf(measurementPoints[6]),
                 std::string("Agilent Technologies 34405A 1.0"));
        const std::string csv = report::reportCsv(program->report().currentReport());
        QVERIFY(csv.find("\r\nIC503,7,IC503_7,V ~3.6V,between 2.8 V and 4.3 V,3.6012,in range,"
                         "Agilent Technologies 34405A 1.0,,") != std::string::npos);
        QTest::keyClicks(field("IC503_8"), "1");
        QCOMPARE(guide->board().model().meterOf(measurementPoints[7]), std::string());

        QTest::keyClick(pin7, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pin7->text(), QStringLiteral("9"));
        QCOMPARE(guide->board().model().meterOf(measurementPoints[6]), std::string());

        // The next board starts without the last capture's message.
        QVERIFY(!meterSays("message").isEmpty());
        guide->board().clear();
        QCOMPARE(meterSays("message"), QString());
    }

    void theLastPinKeepsTheFocus() {
        QLineEdit* last = field("IC302_3");
        QTest::mouseClick(last, Qt::LeftButton);
        connectToFakeMeter();
        meterWindow()->findChild<QPushButton*>(QStringLiteral("capture"))->click();
        QTRY_COMPARE(last->text(), QStringLiteral("3.6012"));
        QCOMPARE(guide->focusWidget(), last);
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 3 on IC302"));
    }

    void refusesWhatIsNotADcVoltage_data() {
        QTest::addColumn<bool>("alternating");
        QTest::addColumn<QByteArray>("value"); // as the meter answers READ?
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        QTest::newRow("AC volts") << true << QByteArray("+3.60120000E+00") << "3.601200 V AC"
                                  << explained(meter::Refusal::AlternatingCurrent);
        QTest::newRow("overload") << false << QByteArray("+9.9E37") << "OL V DC"
                                  << explained(meter::Refusal::Overload);
        QTest::newRow("negative overload")
            << false << QByteArray("-9.9E37") << "-OL V DC" << explained(meter::Refusal::Overload);
    }

    void refusesWhatIsNotADcVoltage() {
        QFETCH(bool, alternating);
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        fakeMeter->alternating = alternating;
        fakeMeter->value = value;
        QTest::mouseClick(field("IC503_1"), Qt::LeftButton);
        connectToFakeMeter();
        QCOMPARE(meterSays("reading"), shown);
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), reason);
        QCOMPARE(field("IC503_1")->text(), QString());
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC503"));
    }

    void saysWhyWithoutAPinOrAMeter() {
        QTest::keyClick(guide, Qt::Key_F2);
        QVERIFY(meterWindow() != nullptr && meterWindow()->isVisible());
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoPin));
        QTest::mouseMove(field("IC506_2"));
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoMeter));
        QCOMPARE(field("IC506_2")->text(), QString());
    }

    // The meter answers again while an attempt started in the silence is waiting for it: the
    // reading is live again within seconds, not after that attempt's watchdog.
    void aSilentMeterIsStaleUntilItComesBack() {
        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        connectToFakeMeter();
        auto* reading = meterControl<QLabel>("reading");
        QVERIFY(darkestLightness(reading) < blackDigits);
        fakeMeter->silent = true;
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("age") != QStringLiteral("live"), processMs);
        QVERIFY(!session().hasFreshReading());
        QVERIFY(darkestLightness(reading) > blackDigits); // greyed
        QCOMPARE(meterSays("reading"), QStringLiteral("3.601200 V DC"));
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoFreshReading));
        QCOMPARE(field("IC506_1")->text(), QString());

        QTRY_COMPARE_WITH_TIMEOUT(session().state(), MeterSession::State::Reconnecting, processMs);
        QVERIFY(meterSays("status").contains(QStringLiteral("Reconnecting")));
        QVERIFY(meterSays("age").startsWith(QStringLiteral("no reading for")));
        QTRY_COMPARE_WITH_TIMEOUT(session().state(), MeterSession::State::Connecting, processMs);
        QTRY_VERIFY(session().acquisitionProcessId() != 0);
        QTest::qWait(500); // sigrok-cli asks the silent meter
        fakeMeter->silent = false;
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), backAfterSilenceMs);
        QTRY_VERIFY(darkestLightness(reading) < blackDigits);
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_COMPARE(field("IC506_1")->text(), QStringLiteral("3.6012"));
    }

    void aCaptureKeyInTheSettingsIsCheckedAsOneTyped_data() {
        QTest::addColumn<QByteArray>("line");  // as the settings file holds it
        QTest::addColumn<QKeySequence>("key"); // the capture key then
        QTest::addColumn<QString>("quoted");   // the value the meter window names; empty when taken
        QTest::addColumn<QString>("reason");
        const QKeySequence f2(Qt::Key_F2);
        const QString notAKey = QStringLiteral("It is not a key combination.");
        QTest::newRow("a pedal's F9")
            << QByteArray("captureKey=F9") << QKeySequence(Qt::Key_F9) << QString() << QString();
        QTest::newRow("Ctrl+Alt+C") << QByteArray("captureKey=Ctrl+Alt+C")
                                    << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C) << QString() << QString();
        QTest::newRow("no key") << QByteArray("handsFree=false") << f2 << QString() << QString();
        QTest::newRow("Ctrl+S saves") << QByteArray("captureKey=Ctrl+S") << f2 << "Ctrl+S"
                                      << "Ctrl+S is already a shortcut of this program";
        QTest::newRow("Ctrl+M opens the meter") << QByteArray("captureKey=Ctrl+M") << f2 << "Ctrl+M"
                                                << "Ctrl+M is already a shortcut of this program";
        QTest::newRow("F3 finds the next red pin") << QByteArray("captureKey=F3") << f2 << "F3"
                                                   << "F3 is already a shortcut of this program";
        QTest::newRow("F4 finds the next pin not measured") << QByteArray("captureKey=F4") << f2 << "F4"
                                                            << "F4 is already a shortcut of this program";
        QTest::newRow("Ctrl+T opens the board table") << QByteArray("captureKey=Ctrl+T") << f2 << "Ctrl+T"
                                                      << "Ctrl+T is already a shortcut of this program";
        QTest::newRow("Ctrl+Z undoes") << QByteArray("captureKey=Ctrl+Z") << f2 << "Ctrl+Z"
                                       << "Ctrl+Z is already a shortcut of this program";
        QTest::newRow("Return") << QByteArray("captureKey=Return") << f2 << "Return"
                                << "edits the text";
        QTest::newRow("Esc") << QByteArray("captureKey=Esc") << f2 << "Esc"
                             << "Esc cancels a waiting capture";
        QTest::newRow("a letter") << QByteArray("captureKey=A") << f2 << "A"
                                  << "A types into a field";
        QTest::newRow("two chords") << QByteArray("captureKey=\"Ctrl+K, Ctrl+L\"") << f2 << "Ctrl+K, Ctrl+L"
                                    << "The capture key is one key combination.";
        QTest::newRow("a list") << QByteArray("captureKey=F3, F4") << f2 << "F3, F4" << notAKey;
        QTest::newRow("garbage") << QByteArray("captureKey=garbage") << f2 << "garbage" << notAKey;
        QTest::newRow("empty") << QByteArray("captureKey=") << f2 << "" << notAKey;
        QTest::newRow("1 MB") << "captureKey=" + QByteArray(1 << 20, 'F') << f2
                              << QString(39, u'F') + QChar(0x2026) << notAKey;
    }

    void aCaptureKeyInTheSettingsIsCheckedAsOneTyped() {
        QFETCH(QByteArray, line);
        QFETCH(QKeySequence, key);
        QFETCH(QString, quoted);
        QFETCH(QString, reason);
        restartWithSettings(line);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(guide->findChild<QAction*>(QStringLiteral("captureAction"))->shortcut(), key);
        controller->connectAtStart(QString()); // opens the window only
        QCOMPARE(meterControl<QKeySequenceEdit>("captureKey")->keySequence(), key);
        const QString said = meterSays("captureKeyProblem");
        if (reason.isEmpty()) {
            QCOMPARE(said, QString());
        } else {
            const QString named =
                QStringLiteral("The capture key in the settings, \u201C\u2068%1\u2069\u201D, is refused, "
                               "and F2 captures. ")
                    .arg(quoted);
            QVERIFY2(said.startsWith(named) && said.contains(reason), qPrintable(said));
        }
        // The key captures, unambiguously: without a pin selected, the meter window says so.
        QTest::keyClick(guide, key[0].key(), key[0].keyboardModifiers());
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoPin));
    }

    void aChoiceInTheSettingsIsTrueOrFalse_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("taken"); // 1 true, 0 false, -1 each choice's default
        QTest::newRow("true") << QByteArray("true") << 1;
        QTest::newRow("false") << QByteArray("false") << 0;
        QTest::newRow("garbage") << QByteArray("garbage") << -1;
        QTest::newRow("maybe") << QByteArray("maybe") << -1;
        QTest::newRow("1") << QByteArray("1") << -1;
        QTest::newRow("0") << QByteArray("0") << -1;
        QTest::newRow("TRUE") << QByteArray("TRUE") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("a list") << QByteArray("true, true") << -1;
        QTest::newRow("1 MB") << QByteArray(1 << 20, 't') << -1;
    }

    // Hands-free capture and Connect at start are off unless chosen, Sound on unless turned off.
    void aChoiceInTheSettingsIsTrueOrFalse() {
        QFETCH(QByteArray, value);
        QFETCH(int, taken);
        QByteArray section = "lastDevice=" + fakeMeter->device().toUtf8();
        for (const char* key : {"handsFree", "connectAtStart", "sound"})
            section += '\n' + QByteArray(key) + '=' + value;
        restartWithSettings(section);
        if (QTest::currentTestFailed())
            return;
        const bool connects = taken == 1;
        QCOMPARE(meterWindow() != nullptr, connects);
        if (connects)
            QCOMPARE(session().device(), fakeMeter->device());
        else
            controller->connectAtStart(QString()); // opens the window only
        QCOMPARE(meterControl<QCheckBox>("handsFree")->isChecked(), taken == 1);
        QCOMPARE(meterControl<QCheckBox>("connectAtStart")->isChecked(), taken == 1);
        QCOMPARE(meterControl<QCheckBox>("sound")->isChecked(), taken != 0);
    }

    void aRememberedDeviceLongerThanTheDeviceLineIsRefused_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("connectAtStart");
        QTest::newRow("connecting at start") << 40000 << true;
        QTest::newRow("the window opened by hand") << 40000 << false;
        QTest::newRow("as long as a device may be") << int{maxMeterDeviceLength} << false;
    }

    // A remembered device that the device line would cut, to another device or none, is neither
    // shown nor connected to; the meter window says why, as --meter does.
    void aRememberedDeviceLongerThanTheDeviceLineIsRefused() {
        QFETCH(int, length);
        QFETCH(bool, connectAtStart);
        QByteArray device = fakeMeter->device().toUtf8();
        device.append(length - device.size(), 'x');
        restartWithSettings("lastDevice=" + device +
                            "\nconnectAtStart=" + (connectAtStart ? "true" : "false"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(meterWindow() != nullptr, connectAtStart);
        if (!connectAtStart) {
            guide->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(guide));
            QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
            QVERIFY(meterWindow() != nullptr);
        }
        QVERIFY(meterWindow()->isVisible());
        QCOMPARE(session().state(), MeterSession::State::Disconnected);
        if (length <= maxMeterDeviceLength) {
            QCOMPARE(meterControl<QLineEdit>("device")->text().toUtf8(), device);
            QCOMPARE(meterSays("message"), QString());
            return;
        }
        QCOMPARE(meterControl<QLineEdit>("device")->text(), QString());
        QCOMPARE(meterSays("message"),
                 QStringLiteral("The remembered device has 40000 characters; a device has at most 32767: it "
                                "is not connected to. Choose the meter again, then Connect."));
        QCOMPARE(rememberedDevice().toUtf8(), device); // until another is chosen
    }

#if defined(Q_OS_LINUX)
    void aSettingsFileThatIsNoFileIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a named pipe") << QStringLiteral("pipe");
        QTest::newRow("a link to a named pipe") << QStringLiteral("link");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    // A named pipe in the settings file's place would hold the start until something wrote into it.
    // A reader that waits on the pipe is let go by a writer that comes and goes, and is counted.
    void aSettingsFileThatIsNoFileIsLeftAlone() {
        QFETCH(QString, kind);
        program.reset();
        const QString file = Settings::fileName();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QString pipe = kind == QLatin1StringView("link") ? file + QStringLiteral(".pipe") : file;
        if (kind == QLatin1StringView("folder"))
            QVERIFY(QDir().mkdir(file));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (kind == QLatin1StringView("link"))
            QVERIFY(QFile::link(pipe, file));
        std::atomic<bool> watching = true;
        std::atomic<int> readers = 0;
        std::thread writer([&watching, &readers, name = QFile::encodeName(pipe)] {
            while (watching) {
                if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                    ++readers;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const bool exposed = startProgram();
        controller->connectAtStart(QString()); // opens the window only
        const QString said = meterSays("captureKeyProblem");
        const bool defaults = meterControl<QCheckBox>("sound")->isChecked() &&
                              !meterControl<QCheckBox>("handsFree")->isChecked() &&
                              !meterControl<QCheckBox>("connectAtStart")->isChecked();
        meterControl<QCheckBox>("handsFree")->click(); // kept for this run, written nowhere
        const bool keptForTheRun = Settings::handsFree();
        const bool exposedAgain = startProgram(); // a second start reads nothing either
        controller->connectAtStart(QString());
        watching = false;
        writer.join();
        QVERIFY(exposed);
        QVERIFY(exposedAgain);
        QCOMPARE(readers.load(), 0);
        QVERIFY2(said.contains(QStringLiteral("is not a regular file")), qPrintable(said));
        QVERIFY(said.contains(file));
        QVERIFY(defaults);
        QVERIFY(keptForTheRun);
        QVERIFY(!QFileInfo(file).isFile());
        QStringList made{QFileInfo(file).fileName()};
        if (pipe != file)
            made += QFileInfo(pipe).fileName();
        QCOMPARE(QDir(QFileInfo(file).absolutePath())
                     .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 made);
    }
#endif

    void aMissingSigrokCliIsNamed() {
        controller->connectAtStart(QString()); // opens the window only
        session().setProgram(QStringLiteral("/nonexistent/sigrok-cli"));
        session().connectTo(fakeMeter->device());
        QTRY_VERIFY(meterSays("status").contains(QStringLiteral("install the package sigrok-cli")));
        QVERIFY(meterSays("status").contains(QStringLiteral("Reconnecting")));
    }

    void connectsAtStartWhenChosen_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("named"); // --meter names another meter
        QTest::newRow("chosen") << true << false;
        QTest::newRow("not chosen") << false << false;
        QTest::newRow("--meter overrides the remembered device") << true << true;
    }

    void connectsAtStartWhenChosen() {
        QFETCH(bool, chosen);
        QFETCH(bool, named);
        connectByHand(fakeMeter->device());
        if (QTest::currentTestFailed())
            return;
        auto* choice = meterControl<QCheckBox>("connectAtStart");
        QVERIFY(!choice->isChecked());
        if (chosen)
            QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
        QCOMPARE(choice->isChecked(), chosen);

        FakeMeter other;
        QVERIFY(startProgram(named ? other.device() : QString()));
        if (!chosen) {
            QCOMPARE(meterWindow(), nullptr);
            return;
        }
        QVERIFY(meterWindow() != nullptr && meterWindow()->isVisible());
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) { // as with --meter
            QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
            QTest::qWait(300);
            QVERIFY(QApplication::activeWindow() != meterWindow());
            QVERIFY(meterWindow()->frameGeometry().right() < guide->frameGeometry().left());
        }
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
        QCOMPARE(session().device(), named ? other.device() : fakeMeter->device());
        QVERIFY(meterControl<QCheckBox>("connectAtStart")->isChecked());
        // --meter is for its run alone: the next start connects to the device chosen in the window.
        QCOMPARE(rememberedDevice(), fakeMeter->device());
    }

    void enterConnects_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("the device line") << "device";
        QTest::newRow("the port box") << "connection";
        QTest::newRow("the driver list") << "drivers";
    }

    void enterConnects() {
        QFETCH(QString, control);
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        auto* drivers = meterControl<QListWidget>("drivers");
        const auto scpi = [drivers] {
            return drivers->findItems(QStringLiteral("scpi-dmm  "), Qt::MatchStartsWith);
        };
        QTRY_COMPARE_WITH_TIMEOUT(scpi().size(), 1, listingMs); // in sigrok-cli's own list
        drivers->setCurrentItem(scpi().first());
        meterControl<QComboBox>("connection")
            ->setCurrentText(fakeMeter->device().section(QStringLiteral(":conn="), 1));
        QCOMPARE(meterControl<QLineEdit>("device")->text(), fakeMeter->device());
        QCOMPARE(session().state(), MeterSession::State::Disconnected);

        QWidget* target = meterWindow()->findChild<QWidget*>(control);
        if (auto* box = qobject_cast<QComboBox*>(target))
            target = box->lineEdit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(session().device(), fakeMeter->device());
        QCOMPARE(session().state(), MeterSession::State::Connecting);
        QVERIFY(meterControl<QPushButton>("connect")->isDefault());
    }

#if defined(Q_OS_LINUX)
    void saysHowSigrokCliEnded_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("signal"); // sent to the acquiring sigrok-cli; 0 for none
        QTest::addColumn<QString>("ending");
        QTest::newRow("exit status") << QStringList{"--config", "nonsense=1"} << 0
                                     << "sigrok-cli ended with exit status 1. sigrok-cli says: "
                                        "\u201CUnknown device option 'nonsense'.\u201D";
        QTest::newRow("killed") << QStringList() << SIGKILL << "sigrok-cli ended with signal 9 (SIGKILL).";
        QTest::newRow("crashed") << QStringList() << SIGSEGV << "sigrok-cli ended with signal 11 (SIGSEGV).";
    }

    void saysHowSigrokCliEnded() {
        QFETCH(QStringList, options);
        QFETCH(int, signal);
        QFETCH(QString, ending);
        QTest::mouseClick(field("IC503_2"), Qt::LeftButton);
        controller->connectAtStart(QString()); // opens the window only
        session().setAcquisitionOptions(options);
        session().connectTo(fakeMeter->device());
        if (signal != 0) {
            QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
            QCOMPARE(meterSays("age"), QStringLiteral("live"));
            ::kill(static_cast<pid_t>(session().acquisitionProcessId()), signal);
        }
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("status").startsWith(ending), firstReadingMs);
        // What the window shows agrees with what F2 does.
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoFreshReading));
        QVERIFY(meterSays("age") != QStringLiteral("live"));
        QCOMPARE(field("IC503_2")->text(), QString());
    }

    // A sigrok-cli that lists drivers without end: the window reads no further than its bound.
    void aDriverListWithoutEndIsCut() {
        QTemporaryDir folder;
        const QString script = folder.filePath(QStringLiteral("sigrok-cli"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "[ \"$1\" = -L ] || exit 0\n"
                   "echo 'Supported hardware drivers:'\n"
                   "exec yes '  garbage-driver Garbage'\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        controller->connectAtStart(QString()); // opens the window, which lists once it is shown
        session().setProgram(script);
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("message").contains(QStringLiteral("list of drivers went beyond")),
                                 processMs);
        // The heading is a line too; the practice meter stands above sigrok's drivers.
        QCOMPARE(meterControl<QListWidget>("drivers")->count(), 1 + 9999);
        QTRY_VERIFY(meterWindow()->findChildren<QProcess*>().isEmpty());
    }

    // A scan that prints 64 KiB lines without end is read no further than the listings' bound:
    // the attempt fails in words, again at the next one, and memory stays where it was.
    void aScanWithoutEndIsCut() {
        QTemporaryDir folder;
        const QString script =
            standInSigrokCli(folder, "#!/bin/sh\n"
                                     "case \" $* \" in *\" --scan \"*) ;; *) exit 0 ;; esac\n"
                                     "block=$(head -c 65535 /dev/zero | tr '\\0' x)\n"
                                     "exec yes \"$block\"\n");
        QVERIFY(!script.isEmpty());
        controller->connectAtStart(QString()); // opens the window only
        session().setProgram(script);
        const qint64 before = peakResidentKib();
        QVERIFY(before > 0);
        session().connectTo(fakeMeter->device());
        const QString cut =
            QStringLiteral("sigrok-cli's scan went beyond 10000 lines or 1 MB: no meter answers so.");
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("status").startsWith(cut), processMs);
        QTRY_COMPARE_WITH_TIMEOUT(session().state(), MeterSession::State::Connecting, processMs);
        QTRY_VERIFY_WITH_TIMEOUT(session().state() == MeterSession::State::Reconnecting &&
                                     meterSays("status").startsWith(cut),
                                 processMs);
        QCOMPARE(session().model(), QString());
        const qint64 grown = peakResidentKib() - before;
        constexpr qint64 boundKib = qint64{64} * 1024; // the listing's megabyte, and room to spare
        QVERIFY2(grown < boundKib, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
    }

    // A sigrok-cli whose list of drivers never ends: given up in words, the drivers it listed by then
    // offered, and nothing of it left running.
    void aDriverListThatNeverEndsIsGivenUp() {
        QTemporaryDir folder;
        const QString script =
            standInSigrokCli(folder, "#!/bin/sh\n"
                                     "[ \"$1\" = -L ] || exit 0\n"
                                     "echo 'Supported hardware drivers:'\n"
                                     "echo '  uni-t-ut61e-ser  UNI-T UT61E (UT-D02 cable)'\n"
                                     "exec sleep 600\n");
        QVERIFY(!script.isEmpty());
        controller->connectAtStart(QString()); // opens the window, which lists once it is shown
        session().setProgram(script);
        QTRY_COMPARE_WITH_TIMEOUT(
            meterSays("message"),
            QStringLiteral("sigrok-cli's list of drivers did not end within 10 s: it was "
                           "stopped, and only what it listed by then is offered."),
            meter::DeviceChooser::listingPatienceMs + 5000);
        QVERIFY(driverItem(QStringLiteral("uni-t-ut61e-ser")) != nullptr);
        QCOMPARE(driverList()->count(), 2); // and the practice meter
        QTRY_VERIFY(meterWindow()->findChildren<QProcess*>().isEmpty());
    }

    // A sigrok-cli that is a wrapper script, not exec'ing its sigrok-cli: each watchdog restart on
    // a silent meter, the disconnect and the end of the program end both, and leave no orphan.
    void aWrapperLeavesNoOrphans() {
        QTemporaryDir folder;
        const QByteArray marker = "HARNVIK_STAND_IN=" + QUuid::createUuid().toByteArray(QUuid::Id128);
        // The meter answers the first acquisition once, then is silent; sigrok-cli waits for it,
        // deaf to its input, and the wrapper waits for sigrok-cli.
        QByteArray wrapper = R"(#!/bin/sh
export MARKER
case " $* " in
*" --scan "*) printf 'The following devices were found:\nscpi-dmm - Stand-in 1.0 with 1 channel: P1\n'; exit 0 ;;
*" --continuous "*) ;;
*) exit 0 ;;
esac
mkdir 'ANSWERED' 2>/dev/null && echo 'P1: 3.601200 V DC'
sleep 600
)";
        wrapper.replace("MARKER", marker);
        wrapper.replace("ANSWERED", QFile::encodeName(folder.filePath(QStringLiteral("answered"))));
        const QString script = standInSigrokCli(folder, wrapper);
        QVERIFY(!script.isEmpty());
        controller->connectAtStart(QString()); // opens the window only
        session().setProgram(script);
        session().connectTo(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);

        // The wrapper's child (a shell's environment shows no export), in the acquisition's group
        // and nowhere else.
        QSet<qint64> attempts;
        const auto onlyTheAcquisition = [&] {
            const qint64 group = session().acquisitionProcessId();
            if (group != 0)
                attempts << group;
            return group != 0 && groupsOfMarked(marker) == QList<qint64>{group};
        };
        QVERIFY(QTest::qWaitFor(onlyTheAcquisition, processMs));
        // Three restarts: 3 s of silence, then about 1.25 s each.
        QTRY_VERIFY_WITH_TIMEOUT((onlyTheAcquisition(), attempts.size() >= 4), processMs);
        QTRY_VERIFY_WITH_TIMEOUT(onlyTheAcquisition(), processMs);
        QVERIFY(meterSays("status").contains(QStringLiteral("No reading came within")));

        session().disconnectMeter();
        QTRY_COMPARE_WITH_TIMEOUT(groupsOfMarked(marker), QList<qint64>(), processMs);

        session().connectTo(fakeMeter->device());
        QVERIFY2(
            QTest::qWaitFor(onlyTheAcquisition, processMs),
            qPrintable(
                QStringLiteral("%1 marked, %2").arg(groupsOfMarked(marker).size()).arg(meterSays("status"))));
        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(groupsOfMarked(marker), QList<qint64>(), processMs); // killed at once
    }

    // What Qt holds of the session's process with this id; -1 once it is gone.
    qint64 heldOutputOf(qint64 pid) const {
        for (QProcess* process : session().findChildren<QProcess*>())
            if (process->processId() == pid)
                return meter::SigrokProcesses::heldOutput(*process);
        return -1;
    }

    void aStoppedSigrokCliIsNoLongerRead_data() {
        QTest::addColumn<QByteArray>("flood");
        QTest::newRow("lines") << QByteArray("yes 'P1: 3.601200 V DC' | head -c 4194304");
        QTest::newRow("no line ends") << QByteArray("head -c 4194304 /dev/zero");
        QTest::newRow("its errors") << QByteArray("head -c 4194304 /dev/zero >&2");
    }

    // A sigrok-cli that prints 4 MiB once asked to stop, then waits, its grace lengthened so that
    // nothing ends it meanwhile: of all it printed after the stop, Qt holds next to nothing.
    void aStoppedSigrokCliIsNoLongerRead() {
        QFETCH(QByteArray, flood);
        QTemporaryDir folder;
        const QByteArray flooded = QFile::encodeName(folder.filePath(QStringLiteral("flooded")));
        const QString script =
            standInSigrokCli(folder, readingThenOnStop(flood + "\n: > '" + flooded + ".'$$\nexec sleep 600"));
        QVERIFY(!script.isEmpty());
        controller->connectAtStart(QString()); // opens the window only
        auto* processes = session().findChild<meter::SigrokProcesses*>();
        QVERIFY(processes != nullptr);
        processes->setRetireGraceMs(10 * 60 * 1000);
        session().setProgram(script);
        session().connectTo(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), processMs);

        const qint64 pid = session().acquisitionProcessId();
        QVERIFY(pid > 0);
        session().disconnectMeter();
        const QString done = QFile::decodeName(flooded) + QLatin1Char('.') + QString::number(pid);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(done), processMs);
        const qint64 held = heldOutputOf(pid);
        QVERIFY2(held >= 0, "the stopped sigrok-cli ended before its grace");
        QVERIFY2(held < heldAfterStopBound, qPrintable(QStringLiteral("%1 bytes held").arg(held)));
    }

    // Deaf to its stop and to SIGTERM, printing without end: killed after twice the grace, and
    // nothing it printed meanwhile is held.
    void aStoppedSigrokCliDeafToSigtermIsKilledUnread() {
        QTemporaryDir folder;
        const QByteArray marker = "HARNVIK_STAND_IN=" + QUuid::createUuid().toByteArray(QUuid::Id128);
        const QString script =
            standInSigrokCli(folder, readingThenOnStop("export " + marker + "\nexec cat /dev/zero"));
        QVERIFY(!script.isEmpty());
        controller->connectAtStart(QString()); // opens the window only
        session().setProgram(script);
        session().connectTo(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), processMs);

        const qint64 pid = session().acquisitionProcessId();
        QVERIFY(pid > 0);
        session().disconnectMeter();
        qint64 mostHeld = 0;
        QTRY_VERIFY_WITH_TIMEOUT((mostHeld = std::max(mostHeld, heldOutputOf(pid)), heldOutputOf(pid) < 0),
                                 processMs);
        QVERIFY2(mostHeld < heldAfterStopBound, qPrintable(QStringLiteral("%1 bytes held").arg(mostHeld)));
        QTRY_COMPARE_WITH_TIMEOUT(groupsOfMarked(marker), QList<qint64>(), processMs);
    }
#endif

    void closingTheMeterWindowDisconnects() {
        connectToFakeMeter();
        const qint64 pid = session().acquisitionProcessId();
        QVERIFY(pid > 0);
        meterWindow()->close();
        QCOMPARE(session().state(), MeterSession::State::Disconnected);
        QTRY_VERIFY(session().findChildren<QProcess*>().isEmpty());
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(meterWindow()->isVisible());
        QCOMPARE(meterWindow()->findChild<QLineEdit*>(QStringLiteral("device"))->text(), fakeMeter->device());
        QCOMPARE(session().state(), MeterSession::State::Disconnected); // it waits for Connect
    }

    void closingTheGuideClosesTheMeter() {
        connectToFakeMeter();
        guide->close();
        QVERIFY(!meterWindow()->isVisible());
        QCOMPARE(session().state(), MeterSession::State::Disconnected);
    }

    void aDriverAndAPortMakeTheDevice() {
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        auto* drivers = meterWindow()->findChild<QListWidget*>(QStringLiteral("drivers"));
        // sigrok-cli's own list, with the drivers these tests use.
        const auto listed = [drivers](const QString& name) {
            return !drivers->findItems(name + QStringLiteral("  "), Qt::MatchStartsWith).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("uni-t-ut61e")) && listed(QStringLiteral("scpi-dmm")),
                                 listingMs);
        QTest::keyClicks(meterWindow()->findChild<QLineEdit*>(QStringLiteral("driverFilter")), "ut61e");
        QList<QListWidgetItem*> shown;
        for (int row = 0; row < drivers->count(); ++row)
            if (!drivers->item(row)->isHidden())
                shown << drivers->item(row);
        QVERIFY(!shown.isEmpty());
        for (QListWidgetItem* item : shown)
            QVERIFY(item->text().contains(QStringLiteral("ut61e"), Qt::CaseInsensitive));
        drivers->setCurrentItem(shown.first());
        meterWindow()
            ->findChild<QComboBox*>(QStringLiteral("connection"))
            ->setCurrentText(QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(meterWindow()->findChild<QLineEdit*>(QStringLiteral("device"))->text(),
                 shown.first()->data(Qt::UserRole).toString() + QStringLiteral(":conn=/dev/ttyUSB7"));
    }

#if defined(Q_OS_LINUX)
    void noSigrokCliOutlivesTheWindow() {
        connectToFakeMeter();
        const auto pid = static_cast<pid_t>(session().acquisitionProcessId());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, 0), 0);
        program.reset();
        QCOMPARE(::kill(pid, 0), -1); // stopped and reaped
    }

    void aKilledProgramTakesSigrokCliWithIt() {
        // Orphans come to this process, which can then see how they ended.
        QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // The program remembers its device and keeps its readings: in folders of this test, not the user's.
        const QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QProcess harnvik;
        harnvik.setProcessEnvironment(environment);
        harnvik.start(besideTestBinary(HARNVIK_PROGRAM),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--meter"),
                       fakeMeter->device()});
        QVERIFY(harnvik.waitForStarted());
        pid_t sigrok = 0;
        QTRY_VERIFY_WITH_TIMEOUT((sigrok = sigrokChildOf(harnvik.processId())) != 0, firstReadingMs);
        ::kill(static_cast<pid_t>(harnvik.processId()), SIGKILL);
        QVERIFY(harnvik.waitForFinished());
        int status = 0;
        pid_t reaped = 0;
        QTRY_VERIFY_WITH_TIMEOUT(reaped != 0 || (reaped = ::waitpid(sigrok, &status, WNOHANG)) != 0,
                                 processMs);
        QCOMPARE(reaped, sigrok);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
    }
#endif

    // --meter practice: its probe follows the selected pin, its readings go through the capture
    // as a meter's do, red where its board has a fault, and the report names them.
    void thePracticeMeterPlaysAProbeOnTheSelectedPin() {
        QVERIFY(startProgram(QStringLiteral("practice")));
        QCOMPARE(rememberedDevice(), QString());
        guide->activateWindow(); // the meter window leaves the keyboard with the guide
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::mouseMove(field("IC503_2"), QPoint(6, 6));
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 2 on IC503"));
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
        QCOMPARE(meterSays("model"), QStringLiteral("Meter: practice meter"));
        QVERIFY2(meterSays("status").startsWith(QStringLiteral("A practice meter, not an instrument")),
                 qPrintable(meterSays("status")));
        QCOMPARE(session().acquisitionProcessId(), 0); // no sigrok-cli
        QCOMPARE(highlightedDriver(), QStringLiteral("practice"));

        const auto captured = [this](const char* name, double volts, double tolerance, const QColor& face) {
            QTRY_VERIFY2_WITH_TIMEOUT(!field(name)->text().isEmpty(), qPrintable(meterSays("message")), 6000);
            QVERIFY2(qAbs(field(name)->text().toDouble() - volts) <= tolerance,
                     qPrintable(field(name)->text()));
            QTRY_COMPARE(faceOf(field(name)), face);
        };
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);
        QTest::keyClick(guide, Qt::Key_F2);
        captured("IC503_2", 3.6, 0.002, QColor(Qt::green));
        if (QTest::currentTestFailed())
            return;
        // The key the moment another pin is chosen: the probe moves first, and the old pin's
        // value is never taken.
        QTest::mouseMove(field("IC503_8"), QPoint(6, 6));
        QTest::keyClick(guide, Qt::Key_F2);
        captured("IC503_8", 5.12, 0.002, QColor(Qt::red));
        QTest::mouseMove(field("IC521_4"), QPoint(6, 6));
        QTest::keyClick(guide, Qt::Key_F2);
        captured("IC521_4", 0.0035, 0.002, QColor(Qt::green)); // a ground pin reads a few mV

        const report::Report report = program->report().currentReport();
        QCOMPARE(report::summaryLine(report),
                 std::string("45 pins: 2 in range, 1 out of range, 42 not measured; 3 readings from the "
                             "practice meter"));
        QCOMPARE(guide->board().model().meterOf(measurementPoints[7]), std::string("practice meter"));
    }

    // The meter reads and writes the board alone: its capture reaches the board and the report, a
    // report opened or a board restored leaves the meter's pin as selected, and Clear brings the
    // meter's pin back to pin 1 of IC503 and its last message away.
    void theMeterSeesTheBoard() {
        QVERIFY(startProgram(QStringLiteral("practice")));
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        Board& board = guide->board();
        QTest::mouseMove(field("IC503_2"), QPoint(6, 6));
        QTRY_COMPARE(meterSays("target"), QStringLiteral("IC503 pin 2, expected between 2.8 V and 4.3 V"));
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);
        QSignalSpy changes(&board, &Board::readingChanged);
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_VERIFY2_WITH_TIMEOUT(!board.model().reading(measurementPoints[1]).empty(),
                                  qPrintable(meterSays("message")), 6000);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(1).value<ReadingChange>(), ReadingChange::Captured);
        QCOMPARE(board.model().meterOf(measurementPoints[1]), std::string("practice meter"));
        QCOMPARE(field("IC503_2")->text(), exactly(board.model().reading(measurementPoints[1])));
        QTRY_COMPARE(meterSays("target"), QStringLiteral("IC503 pin 3, expected between 2.8 V and 4.3 V"));

        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("board.csv"));
        QCOMPARE(program->report().save({path, report::ReportFormat::Csv}), QString());
        board.restore(measurementPoints[1], QStringLiteral("4"), {});
        QCOMPARE(program->report().openReportFile(path), QString());
        QCOMPARE(board.model().meterOf(measurementPoints[1]), std::string("practice meter"));
        QCOMPARE(board.model().unsavedCount(), 0);
        QVERIFY(!meterSays("message").isEmpty());
        QCOMPARE(meterSays("target"), QStringLiteral("IC503 pin 3, expected between 2.8 V and 4.3 V"));

        board.clear();
        QCOMPARE(meterSays("message"), QString());
        QTRY_COMPARE(meterSays("target"), QStringLiteral("IC503 pin 1, expected between 2.8 V and 4.3 V"));
        const PinCount count = program->report().currentReport().count;
        QCOMPARE(count.inRange + count.outOfRange, 0);
    }

    // No control moves or changes its size for any text the window shows; a text too long for its
    // lines is shortened, whole in its tooltip.
    void theMeterWindowsLayoutNeverJumps() {
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(driverList()->count() > 1, listingMs);
        QCoreApplication::processEvents();
        const auto first = meterLayout();
        const auto unmoved = [&](const char* after) {
            QCoreApplication::processEvents();
            const auto now = meterLayout();
            QCOMPARE(now.size(), first.size());
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != first[i])
                    QFAIL(qPrintable(QStringLiteral("after %1, %2 moved or changed its size")
                                         .arg(QLatin1StringView(after), now[i].first)));
            }
        };

        QTest::keyClick(meterWindow(), Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoPin));
        unmoved("no pin");
        auto* key = meterControl<QKeySequenceEdit>("captureKey");
        key->setFocus();
        QTest::keyClick(key, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!meterSays("captureKeyProblem").isEmpty());
        unmoved("a refused key");

        // A host name of 300 letters: sigrok-cli finds no meter there, and the status names it.
        meterWindow()->connectTo(QStringLiteral("scpi-dmm:conn=tcp-raw/%1/5025").arg(QString(300, u'h')));
        auto* status = meterControl<QLabel>("status");
        QVERIFY(meterSays("status").startsWith(QStringLiteral("Connecting to scpi-dmm")));
        unmoved("a long status");
        QVERIFY2(status->text().endsWith(u'\u2026') && status->text().size() < 200,
                 qPrintable(status->text()));
        QCOMPARE(status->toolTip(), meterSays("status"));

        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::mouseMove(field("IC521_1"), QPoint(7, 7));
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC521"));
        meterWindow()->connectTo(QStringLiteral("practice"));
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
        unmoved("practice");
        QCOMPARE(status->toolTip(), QString());
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_COMPARE(meterSays("message"), QStringLiteral("Settling\u2026 hold the probe on the pin."));
        unmoved("settling");
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("message").contains(QStringLiteral("entered for IC521 pin 1")),
                                 6000);
        unmoved("a capture");
        meterWindow()->findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
        QCOMPARE(meterSays("age"), QStringLiteral("no reading yet"));
        unmoved("disconnected");
    }

    // A refused capture key is said until a key is accepted, or until the next capture.
    void aRefusedCaptureKeyIsNotSaidForEver() {
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        auto* key = meterControl<QKeySequenceEdit>("captureKey");
        key->setFocus();
        QTest::keyClick(key, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(meterSays("captureKeyProblem").contains(QStringLiteral("already a shortcut")));
        QTest::keyClick(key, Qt::Key_F8);
        QCOMPARE(meterSays("captureKeyProblem"), QString());
        QCOMPARE(key->keySequence(), QKeySequence(Qt::Key_F8));

        QTest::keyClick(key, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(meterSays("captureKeyProblem").contains(QStringLiteral("already a shortcut")));
        QTest::keyClick(guide, Qt::Key_F8);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoPin));
        QCOMPARE(meterSays("captureKeyProblem"), QString());
    }

    // The driver of the device connected is highlighted, or else that of the device remembered.
    void theDriverListShowsTheDeviceInUse() {
        Settings::setLastDevice(QStringLiteral("demo"));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QTRY_VERIFY_WITH_TIMEOUT(driverItem(QStringLiteral("scpi-dmm")) != nullptr, listingMs);
        QCOMPARE(highlightedDriver(), QStringLiteral("demo"));
        QVERIFY(!driverList()->currentItem()->isHidden()); // no multimeter, but the one remembered
        QCOMPARE(meterControl<QLineEdit>("device")->text(), QStringLiteral("demo"));

        controller->connectAtStart(fakeMeter->device()); // as --meter does
        QCOMPARE(highlightedDriver(), QStringLiteral("scpi-dmm"));
        QCOMPARE(rememberedDevice(), QStringLiteral("demo"));
        QVERIFY(driverItem(QStringLiteral("demo"))->isHidden());

        // Connect in the window remembers; Disconnect leaves the highlight on what was connected.
        meterControl<QLineEdit>("device")->setText(QStringLiteral("practice"));
        meterControl<QPushButton>("connect")->click();
        QCOMPARE(highlightedDriver(), QStringLiteral("practice"));
        QCOMPARE(rememberedDevice(), QStringLiteral("practice"));
    }

    // Multimeters only, the practice meter first; the rest under "All drivers".
    void theDriverListOffersMultimeters() {
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QTRY_VERIFY_WITH_TIMEOUT(driverItem(QStringLiteral("scpi-dmm")) != nullptr, listingMs);
        QCOMPARE(driverList()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("practice"));
        const QStringList multimeters{"practice",  "scpi-dmm",    "uni-t-ut61e-ser", "uni-t-ut61e",
                                      "fluke-dmm", "agilent-dmm", "brymen-bm857",    "voltcraft-vc830-ser"};
        const QStringList others{"demo", "beaglelogic", "asix-sigma", "atten-pps3203", "fx2lafw", "rigol-ds"};
        for (const QString& name : multimeters + others)
            QVERIFY2(driverItem(name) != nullptr, qPrintable(name)); // in sigrok-cli's own list
        for (const QString& name : multimeters)
            QVERIFY2(!driverItem(name)->isHidden(), qPrintable(name));
        for (const QString& name : others)
            QVERIFY2(driverItem(name)->isHidden(), qPrintable(name));

        QTest::mouseClick(meterControl<QCheckBox>("allDrivers"), Qt::LeftButton, {}, QPoint(8, 8));
        for (const QString& name : multimeters + others)
            QVERIFY2(!driverItem(name)->isHidden(), qPrintable(name));
        QTest::keyClicks(meterControl<QLineEdit>("driverFilter"), "beagle");
        QVERIFY(!driverItem(QStringLiteral("beaglelogic"))->isHidden());
        QVERIFY(driverItem(QStringLiteral("scpi-dmm"))->isHidden());
    }

    // Under a real X server only: the offscreen platform activates every window it shows.
    void opensBesideTheGuideWithoutTakingTheKeyboard() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server (the test of the meter under Xvfb runs this)");
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        connectToFakeMeter();
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), guide);
        const QRect meterFrame = meterWindow()->frameGeometry();
        QVERIFY(!meterFrame.intersects(guide->frameGeometry()));
        QVERIFY(meterFrame.right() < guide->frameGeometry().left());

        // No room on the left: above the guide, or below it.
        meterWindow()->close();
        const QRect screen = guide->screen()->availableGeometry();
        guide->move(screen.left(), screen.bottom() - guide->frameGeometry().height());
        QTRY_COMPARE(guide->frameGeometry().left(), screen.left());
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QVERIFY(!meterWindow()->frameGeometry().intersects(guide->frameGeometry()));
        QVERIFY(screen.contains(meterWindow()->frameGeometry()));
    }
};

QTEST_MAIN(MeterTest)
#include "meter_test.moc"
