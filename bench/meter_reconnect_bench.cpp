// How soon the meter is live again after a silence: the real sigrok-cli against the simulated bench
// meter on 127.0.0.1. Each try silences the meter until the session has noticed, keeps it silent a
// while longer (a different, repeatable while each try, so that the answer falls anywhere in the
// session's cycle of attempts), then lets it answer and times the wait for the next reading.
#include "meter/meter_session.h"
#include "tests/meter/fake_meter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace harnvik::meter {
namespace {

constexpr int tries = 20;
constexpr int longestExtraSilenceMs = 4000;
constexpr int patienceMs = 60000;

struct Rig {
    FakeMeter meter;
    MeterSession session;
    std::mt19937 random{19};

    Rig() {
        session.connectTo(meter.device());
        if (!QTest::qWaitFor([this] { return session.hasFreshReading(); }, patienceMs))
            qFatal("no first reading from sigrok-cli: %s", qPrintable(session.problem()));
    }
};

Rig& rig() {
    static Rig rig;
    return rig;
}

void BM_LiveAgainAfterSilence(benchmark::State& state) {
    Rig& r = rig();
    std::uniform_int_distribution<int> extraSilence(0, longestExtraSilenceMs);
    for (auto _ : state) {
        if (!QTest::qWaitFor([&r] { return r.session.hasFreshReading(); }, patienceMs))
            qFatal("the meter never came back");
        r.meter.silent = true;
        if (!QTest::qWaitFor([&r] { return r.session.state() != MeterSession::State::Measuring; },
                             patienceMs))
            qFatal("the silence went unnoticed");
        QTest::qWait(extraSilence(r.random));

        QElapsedTimer clock;
        qint64 liveAfterNs = -1;
        const QMetaObject::Connection reading =
            QObject::connect(&r.session, &MeterSession::readingReceived, [&] {
                if (liveAfterNs < 0)
                    liveAfterNs = clock.nsecsElapsed();
            });
        r.meter.silent = false;
        clock.start();
        const bool live = QTest::qWaitFor([&] { return liveAfterNs >= 0; }, patienceMs);
        QObject::disconnect(reading);
        if (!live)
            qFatal("no reading within %d s of the meter answering again", patienceMs / 1000);
        state.SetIterationTime(static_cast<double>(liveAfterNs) / 1e9);
        // How long an attempt waits for its first reading, fitted to this meter.
        state.counters["attemptWaitMs"] = r.session.silenceAtStartLimitMs();
    }
}
BENCHMARK(BM_LiveAgainAfterSilence)
    ->Iterations(1)
    ->Repetitions(tries)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& times) {
                            return *std::max_element(times.begin(), times.end());
                        })
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace harnvik::meter

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
