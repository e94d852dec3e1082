// Sound servers that misbehave: one that takes the connection and never answers, and one that is
// killed and started again. Whatever the server does, the guide's window goes on ticking while the
// player waits for it, and the meter window says whether there is sound.

#include "fake_meter.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "pulse_server.h"
#include "tests/support/beside_test_binary.h"
#include "tests/support/window_with_board.h"
#include "tone_recording.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace harnvik;

namespace {

// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
const QString noSoundText = QStringLiteral("No sound: no sound server answers.");
// What waits on a process started or on the player's own timers: generous, as a loaded machine under
// the sanitizers is slow, and only a failure waits it out.
constexpr int patientMs = 60000;

} // namespace

// The guide's refresh ticks, counted in this process.
class TickWatch : public QObject {
public:
    explicit TickWatch(const MainWindow& guide) {
        connect(guide.findChild<QTimer*>(QStringLiteral("Timer1")), &QTimer::timeout, this,
                [this] { ++count_; });
    }
    qint64 count() const { return count_; }

private:
    qint64 count_ = 0;
};

#if defined(Q_OS_LINUX)
// How often another program's main thread has stopped running, from /proc: it sleeps between
// events, and the refresh tick wakes it every 100 ms.
qint64 mainThreadSwitches(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 switches = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.contains("ctxt_switches:"))
            switches += line.split(':').value(1).trimmed().toLongLong();
    return switches;
}

// Whether a thread went on waking while the silent server's attempt waited for an answer, up to
// when its client hung up: a thread that waits on the server wakes no more until then. The wakes
// are counted before the client is seen not to have hung up yet, so they came while it waited.
bool wokeWhileWaiting(const SilentSoundServer& silent, int attempt, const std::function<qint64()>& wakes) {
    constexpr qint64 enough = 3; // of the ten or so ticks of the second the client waits
    if (!QTest::qWaitFor([&] { return silent.connections() >= attempt; }, patientMs))
        return false;
    const qint64 atAttempt = wakes();
    bool woke = false;
    const bool ended = QTest::qWaitFor(
        [&] {
            const qint64 now = wakes();
            const bool hungUp = silent.hungUp(attempt);
            woke = !hungUp && now >= atAttempt + enough;
            return woke || hungUp;
        },
        patientMs);
    return ended && woke;
}
#endif

class SoundServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMeter> fakeMeter;
    std::unique_ptr<MainWindow> guide;
    meter::MeterController* controller = nullptr;

    meter::MeterWindow* meterWindow() const { return controller->meterWindow(); }
    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    QString noSound() const { return meterWindow()->findChild<QLabel*>(QStringLiteral("noSound"))->text(); }

    // The guide with its meter connected, as --meter opens it: the meter window and its tones with it.
    void openGuide() {
        fakeMeter = std::make_unique<FakeMeter>();
        guide = std::make_unique<testing::WindowWithBoard>();
        controller = new meter::MeterController(guide->asGuide(), guide->board());
        guide->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(guide.get()));
        controller->connectAtStart(fakeMeter->device());
        // On, whatever a test running beside this one left in the shared settings.
        meterWindow()->findChild<QCheckBox*>(QStringLiteral("sound"))->setChecked(true);
    }

    // Probes a pin and captures it; the field is filled without waiting on the sound.
    void capture(const char* name) {
        QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->session().hasFreshReading(), firstReadingMs);
        QApplication::setActiveWindow(guide.get());
        QTest::mouseClick(field(name), Qt::LeftButton);
        QTRY_COMPARE(field(name)->hasFocus(), true);
        QTest::keyClick(guide.get(), Qt::Key_F2);
        QTRY_COMPARE_WITH_TIMEOUT(field(name)->text(), QStringLiteral("3.6012"), patientMs);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void cleanup() {
        guide.reset();
        fakeMeter.reset();
    }

    // The trial's hung server: taken for none, asked again while the meter window is up, left alone
    // once it is closed, and never a wait on the window's thread, which goes on ticking while each
    // attempt waits for the server, also when Ctrl+M opens the meter window again.
    void aSilentServerIsNoServer() {
#if defined(Q_OS_LINUX)
        SilentSoundServer silent;
        QVERIFY(silent.listening());
        openGuide();
        TickWatch ticks(*guide);
        const auto ticked = [&ticks] { return ticks.count(); };
        QTRY_COMPARE_WITH_TIMEOUT(noSound(), noSoundText, patientMs);
        QVERIFY(silent.connections() >= 1);
        capture("IC503_7");
        QVERIFY2(wokeWhileWaiting(silent, silent.connections() + 1, ticked),
                 "no tick while an attempt waited");

        meterWindow()->close();
        const int connectionsWhenClosed = silent.connections();
        QTest::qWait(3500); // longer than a second attempt would take to come
        QCOMPARE(silent.connections(), connectionsWhenClosed);

        QTest::keySequence(guide.get(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QVERIFY2(wokeWhileWaiting(silent, connectionsWhenClosed + 1, ticked),
                 "no tick while the attempt of the window opened again waited");
        QTRY_COMPARE_WITH_TIMEOUT(noSound(), noSoundText, patientMs);
#else
        QSKIP("the silent server is a POSIX socket");
#endif
    }

    // Sound turned off ends the player: the server is asked nothing more, and nothing is said.
    void withSoundOffNothingOfTheSoundRuns() {
#if defined(Q_OS_LINUX)
        SilentSoundServer silent;
        QVERIFY(silent.listening());
        openGuide();
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections() >= 1, patientMs);
        meterWindow()->findChild<QCheckBox*>(QStringLiteral("sound"))->setChecked(false);
        const int connectionsWhenOff = silent.connections();
        // The player has ended and let go of the server by then. How long that takes beside an
        // attempt waiting for its answer is sound_tick_bench's figure.
        QVERIFY(silent.hungUp(connectionsWhenOff));
        QTest::qWait(3500); // longer than a second attempt would take to come
        QCOMPARE(silent.connections(), connectionsWhenOff);
        QCOMPARE(noSound(), QString());
        capture("IC503_7");
#else
        QSKIP("the silent server is a POSIX socket");
#endif
    }

    // A server that dies is said at once; captures go on; started again, it is found and the tones
    // are heard again.
    void aServerThatDiesIsNoticedAndFoundAgain() {
        PulseServer server;
        QVERIFY2(server.running(), "pulseaudio did not start");
        openGuide();
        {
            toneRecording::Recording recording;
            QTRY_VERIFY_WITH_TIMEOUT(toneRecording::Recording::listening(), patientMs);
            const std::size_t before = recording.samples().size();
            capture("IC503_7");
            QTRY_VERIFY_WITH_TIMEOUT(toneRecording::wholeToneHeard(recording.samples(), before), patientMs);
            QCOMPARE(noSound(), QString());
        }

        server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(noSound(), noSoundText, patientMs);
        capture("IC503_6");

        server.start();
        QVERIFY2(server.running(), "pulseaudio did not start again");
        QTRY_COMPARE_WITH_TIMEOUT(noSound(), QString(), patientMs);
        toneRecording::Recording recording;
        QTRY_VERIFY_WITH_TIMEOUT(toneRecording::Recording::listening(), patientMs);
        const std::size_t before = recording.samples().size();
        capture("IC503_5");
        QTRY_VERIFY_WITH_TIMEOUT(toneRecording::wholeToneHeard(recording.samples(), before), patientMs);
    }

    // The real program under X, as the trial ran it: --meter with a sound server that never
    // answers. Its window's thread, watched from outside, goes on waking while each attempt waits for
    // the server.
    void theProgramStaysLiveBesideASilentServer() {
#if defined(Q_OS_LINUX)
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (the test under Xvfb runs this)");
        SilentSoundServer silent;
        QVERIFY(silent.listening());
        FakeMeter meter;
        const QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QProcess harnvik;
        harnvik.setProcessEnvironment(environment);
        harnvik.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        harnvik.start(besideTestBinary(HARNVIK_PROGRAM), {QStringLiteral("-platform"), QStringLiteral("xcb"),
                                                          QStringLiteral("--meter"), meter.device()});
        QVERIFY(harnvik.waitForStarted());
        const qint64 pid = harnvik.processId();
        // The first attempt may come while the window is being built; the two after it.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections() >= 1, patientMs);
        const int first = silent.connections();
        for (const int attempt : {first + 1, first + 2})
            QVERIFY2(
                wokeWhileWaiting(silent, attempt, [pid] { return mainThreadSwitches(pid); }),
                qPrintable(
                    QStringLiteral("the window's thread stood still while attempt %1 waited").arg(attempt)));
        QCOMPARE(harnvik.state(), QProcess::Running);
        harnvik.kill();
        harnvik.waitForFinished();
#else
        QSKIP("reads the program's thread from /proc");
#endif
    }
};

QTEST_MAIN(SoundServerTest)
#include "sound_server_test.moc"
