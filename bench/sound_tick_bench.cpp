// The guide's refresh tick while the sound server never answers: the guide with its meter window
// connected to the simulated meter, as --meter opens it, beside a UNIX socket that takes every
// connection and says nothing; for comparison, the same with Sound off. The tick is due every
// 100 ms; "attempts" counts the connections the silent server took. And how long turning Sound
// off takes while an attempt waits for the silent server: the window's thread ends the player then.

#include "fake_meter.h"
#include "meter/meter_window.h"
#include "pulse_server.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/window_with_board.h"
#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace harnvik {
namespace {

constexpr qint64 watchedMs = 8000;

void BM_TickBesideASilentSoundServer(benchmark::State& state) {
    const bool sound = state.range(0) != 0;
    QStandardPaths::setTestModeEnabled(true);
    const IsolatedSettings settings;
    Settings::setSound(sound);
    const SilentSoundServer silent;
    if (!silent.listening()) {
        state.SkipWithError("the silent socket could not listen");
        return;
    }
    FakeMeter fakeMeter;
    std::vector<double> intervals;
    for (auto _ : state) {
        testing::WindowWithBoard guide;
        auto* controller = new meter::MeterController(guide.asGuide(), guide.board());
        guide.showCentred();
        if (!QTest::qWaitForWindowExposed(&guide))
            qFatal("the window was not shown");
        auto* tick = guide.findChild<QTimer*>(QStringLiteral("Timer1"));
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        QObject::connect(tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(static_cast<double>(now - last) / 1e6);
            last = now;
        });
        controller->connectAtStart(fakeMeter.device());
        while (clock.elapsed() < watchedMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    std::ranges::sort(intervals);
    state.counters["ticks"] = static_cast<double>(intervals.size());
    state.counters["median_ms"] = intervals[intervals.size() / 2];
    state.counters["p99_ms"] = intervals[intervals.size() * 99 / 100];
    state.counters["longest_ms"] = intervals.back();
    state.counters["attempts"] = silent.connections();
}
BENCHMARK(BM_TickBesideASilentSoundServer)
    ->ArgName("sound")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SoundOffWhileAnAttemptWaits(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    const IsolatedSettings settings;
    Settings::setSound(true);
    const SilentSoundServer silent;
    if (!silent.listening()) {
        state.SkipWithError("the silent socket could not listen");
        return;
    }
    FakeMeter fakeMeter;
    testing::WindowWithBoard guide;
    auto* controller = new meter::MeterController(guide.asGuide(), guide.board());
    guide.showCentred();
    controller->connectAtStart(fakeMeter.device());
    auto* sound = controller->meterWindow()->findChild<QCheckBox*>(QStringLiteral("sound"));
    for (auto _ : state) {
        sound->setChecked(true);
        const int attempt = silent.connections() + 1;
        if (!QTest::qWaitFor([&] { return silent.connections() >= attempt; }, 60000))
            qFatal("no attempt came");
        QElapsedTimer clock;
        clock.start();
        sound->setChecked(false);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SoundOffWhileAnAttemptWaits)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace harnvik
