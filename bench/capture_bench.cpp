// Latencies of the capture flow, in wall-clock time through the real event loop:
// - from the simulated meter's value settling to hands-free capture writing it, through the real
//   sigrok-cli (the steady rule's own window is 0.4 s);
// - from a line leaving sigrok-cli to the meter window showing it, with a stand-in sigrok-cli that
//   echoes what it is given;
// - from a capture handed to the board to its signal reaching the last listener (after the guide's
//   field, the recovery keeper and the meter's capture flow), and to the call's return;
// - from the capture key to the capture, with the same stand-in playing a meter that measures as it
//   sends, at 2 and 20 readings/s, for a probe steady on the pin and one moved 50 ms before the key.
#include "core/text.h"
#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "tests/support/isolated_settings.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace harnvik;

constexpr int firstReadingMs = 5000;

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_SettledValueToHandsFreeCapture(benchmark::State& state) {
    constexpr int landAtMs = 500;
    FakeMeter fakeMeter;
    fakeMeter.value = "+0.00000000E+00";
    Program program;
    program.start();
    const auto field = [&](const char* name) {
        return program.guide().findChild<QLineEdit*>(QLatin1StringView(name));
    };
    if (!QTest::qWaitForWindowExposed(&program.guide())) {
        state.SkipWithError("the guide was not shown");
        return;
    }
    QTest::mouseClick(field("IC503_1"), Qt::LeftButton);
    program.meter().connectAtStart(fakeMeter.device());
    meter::MeterWindow& window = *program.meter().meterWindow();
    if (!waitFor([&] { return window.session().hasFreshReading(); }, firstReadingMs)) {
        state.SkipWithError("no reading from the simulated meter");
        return;
    }
    window.findChild<QCheckBox*>(QStringLiteral("handsFree"))->setChecked(true);
    bool captured = false;
    qint64 capturedAt = 0;
    qint64 firstSettledReadingAt = -1;
    QObject::connect(&window, &meter::MeterWindow::captureEnded, [&](meter::CaptureTone) {
        captured = true;
        capturedAt = fakeMeter.scriptElapsedMs();
    });
    QObject::connect(&window.session(), &meter::MeterSession::readingReceived, [&] {
        const auto& latest = window.session().latest();
        if (firstSettledReadingAt < 0 && latest && latest->voltsText == "5" &&
            fakeMeter.scriptElapsedMs() >= landAtMs)
            firstSettledReadingAt = fakeMeter.scriptElapsedMs();
    });
    double toFirstReadingMs = 0;
    double afterWindowMs = 0;
    int round = 0;
    for (auto _ : state) {
        // The probe in the air at 0 V long enough to count as moved, then on a 5 V pin at once.
        captured = false;
        firstSettledReadingAt = -1;
        fakeMeter.play({{0, 0.0}, {landAtMs, 5.0}});
        waitFor([&] { return fakeMeter.scriptElapsedMs() >= landAtMs; }, 1000);
        const qint64 settledAt = fakeMeter.scriptElapsedMs();
        if (!waitFor([&] { return captured; }, 3000)) {
            state.SkipWithError("nothing was captured");
            return;
        }
        state.SetIterationTime(static_cast<double>(capturedAt - settledAt) / 1000.0);
        toFirstReadingMs += static_cast<double>(firstSettledReadingAt - settledAt);
        afterWindowMs += static_cast<double>(capturedAt - firstSettledReadingAt - 400);
        // Pointing at a pin selects it: another one each round, so that the pointer moves.
        QTest::mouseMove(field(++round % 2 == 0 ? "IC503_1" : "IC503_2"));
    }
    // How the time divides: the meter's own delay to its first reading of the new value, and what
    // the capture takes beyond the rule's 400 ms from that reading on.
    state.counters["first_reading_ms"] =
        benchmark::Counter(toFirstReadingMs, benchmark::Counter::kAvgIterations);
    state.counters["beyond_window_ms"] =
        benchmark::Counter(afterWindowMs, benchmark::Counter::kAvgIterations);
    state.counters["meter_pace_ms"] = static_cast<double>(window.session().history().paceMs().value_or(0));
}
BENCHMARK(BM_SettledValueToHandsFreeCapture)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// A stand-in for sigrok-cli: it names a meter when asked to scan, and otherwise echoes its input.
QString writeStandIn(const QTemporaryDir& dir) {
    QString path = dir.filePath(QStringLiteral("sigrok-cli"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n"
                 "case \"$*\" in\n"
                 "*--scan*) echo 'The following devices were found:'\n"
                 "          echo 'scpi-dmm - Stand-in 1.0 [S/N: 1] with 1 channel: P1' ;;\n"
                 "*) exec cat ;;\n"
                 "esac\n");
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

void BM_OutputLineToMeterWindow(benchmark::State& state) {
    const QTemporaryDir dir;
    Program program;
    program.start();
    program.meter().connectAtStart(QString()); // opens the window only
    meter::MeterWindow& window = *program.meter().meterWindow();
    meter::MeterSession& session = window.session();
    session.setProgram(writeStandIn(dir));
    session.connectTo(QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/1"));
    const auto acquisition = [&] {
        for (QProcess* process : session.findChildren<QProcess*>())
            if (process->state() == QProcess::Running &&
                process->arguments().contains(QStringLiteral("--continuous")))
                return process;
        return static_cast<QProcess*>(nullptr);
    };
    if (!waitFor([&] { return acquisition() != nullptr; }, firstReadingMs)) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    auto* reading = window.findChild<QLabel*>(QStringLiteral("reading"));
    QString expected;
    bool shown = false;
    QObject::connect(&session, &meter::MeterSession::readingReceived,
                     [&] { shown = reading->text() == expected; });
    int value = 0;
    for (auto _ : state) {
        expected = QStringLiteral("%1.000 mV DC").arg(++value % 1000);
        shown = false;
        const QByteArray line = QByteArrayLiteral("P1: ") + expected.toUtf8() + '\n';
        const auto start = std::chrono::steady_clock::now();
        acquisition()->write(line);
        if (!waitFor([&] { return shown; }, 2000)) {
            state.SkipWithError("the reading was not shown");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OutputLineToMeterWindow)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A capture into the board of the whole program with the meter window open: the field takes the
// text as an edit, the selection moves on, the recovery keeper schedules a write. Counters: the
// mean time until the signal reached a listener connected after all of the program's own.
void BM_CaptureToBoardSignal(benchmark::State& state) {
    Program program;
    program.start();
    program.meter().connectAtStart(QString()); // the meter window and its capture flow listen too
    Board& board = program.guide().board();
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point signalled;
    QObject::connect(&board, &Board::readingChanged, [&] { signalled = std::chrono::steady_clock::now(); });
    double signalSeconds = 0;
    std::size_t pin = 0;
    int value = 0;
    for (auto _ : state) {
        const MeasurementPoint& point = measurementPoints[pin++ % measurementPoints.size()];
        const QString text = QStringLiteral("3.%1").arg(++value % 1000);
        start = std::chrono::steady_clock::now();
        board.capture(point, text, QStringLiteral("Agilent Technologies 34405A 1.0"));
        const auto end = std::chrono::steady_clock::now();
        signalSeconds += std::chrono::duration<double>(signalled - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (exactly(board.model().reading(point)) != text) {
            state.SkipWithError("the board did not take the capture");
            return;
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["signal_us"] =
        benchmark::Counter(signalSeconds * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CaptureToBoardSignal)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// Arguments: the meter's interval in ms, and whether the probe moved 50 ms before the key (from the
// previous pin's 3.6118 V to this pin's 0.512 V) or was on this pin all along.
void BM_KeyToCapture(benchmark::State& state) {
    const int intervalMs = static_cast<int>(state.range(0));
    const bool moved = state.range(1) != 0;
    constexpr int movedBeforeKeyMs = 50;
    const QTemporaryDir dir;
    Program program;
    program.start();
    MainWindow& guide = program.guide();
    auto* pin = guide.findChild<QLineEdit*>(QStringLiteral("IC506_1"));
    if (!QTest::qWaitForWindowExposed(&guide)) {
        state.SkipWithError("the guide was not shown");
        return;
    }
    program.meter().connectAtStart(QString());
    meter::MeterWindow& window = *program.meter().meterWindow();
    meter::MeterSession& session = window.session();
    session.setProgram(writeStandIn(dir));
    session.connectTo(QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/1"));
    QProcess* acquisition = nullptr;
    const bool started = waitFor(
        [&] {
            for (QProcess* process : session.findChildren<QProcess*>())
                if (process->state() == QProcess::Running &&
                    process->arguments().contains(QStringLiteral("--continuous")))
                    acquisition = process;
            return acquisition != nullptr;
        },
        firstReadingMs);
    if (!started) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    // The meter: a line at its pace with the probe's value as the line leaves it.
    QByteArray probeVolts = "0.512";
    QTimer meterClock;
    meterClock.setTimerType(Qt::PreciseTimer);
    meterClock.setInterval(intervalMs);
    QObject::connect(&meterClock, &QTimer::timeout,
                     [&] { acquisition->write("P1: " + probeVolts + " V DC\n"); });
    meterClock.start();
    bool captured = false;
    QObject::connect(&window, &meter::MeterWindow::captureEnded,
                     [&](meter::CaptureTone) { captured = true; });

    std::vector<double> keyToCaptureMs;
    int round = 0;
    for (auto _ : state) {
        QApplication::setActiveWindow(&guide);
        QTest::mouseClick(pin, Qt::LeftButton);
        probeVolts = moved ? "3.6118" : "0.512";
        // Steady before the key, and the key at another phase of the meter's period each round.
        const int phaseMs = intervalMs * ((round++ * 37) % 100) / 100;
        QTest::qWait(std::max(800, 4 * intervalMs) + phaseMs - (moved ? movedBeforeKeyMs : 0));
        if (moved) {
            probeVolts = "0.512";
            QTest::qWait(movedBeforeKeyMs);
        }
        captured = false;
        const auto key = std::chrono::steady_clock::now();
        QTest::keyClick(&guide, Qt::Key_F2);
        if (!waitFor([&] { return captured; }, 20 * intervalMs + 3000)) {
            state.SkipWithError("nothing was captured");
            return;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - key).count();
        if (pin->text() != QStringLiteral("0.512")) {
            state.SkipWithError("the previous pin's value was captured");
            return;
        }
        state.SetIterationTime(elapsed);
        keyToCaptureMs.push_back(elapsed * 1000);
    }
    std::ranges::sort(keyToCaptureMs);
    state.counters["median_ms"] = keyToCaptureMs[keyToCaptureMs.size() / 2];
    state.counters["max_ms"] = keyToCaptureMs.back();
    state.counters["goal_ms"] = 2.0 * intervalMs + 100;
}
BENCHMARK(BM_KeyToCapture)
    ->ArgsProduct({{500, 50}, {0, 1}})
    ->ArgNames({"interval_ms", "moved"})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    prepareApplication();
    // Hands-free capture is switched on here: in settings of this process alone.
    const IsolatedSettings settings;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
