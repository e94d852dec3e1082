// The memory of stopping a flooding sigrok-cli: a stand-in that prints as fast as it can, with line
// ends, without, or deaf to SIGTERM, connected to and then disconnected. Each iteration's time is
// the stop, up to the moment none of the session's processes is left; its counter is the most
// memory the program held above where it was, from the disconnect on.
#include "meter/meter_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>

namespace harnvik::meter {
namespace {

constexpr int patienceMs = 30000;
// Long enough for Qt to read the flood at its pace before the stop.
constexpr int floodBeforeStopMs = 300;

struct Flood {
    const char* name;
    const char* command; // after the scan, as sigrok-cli's acquisition
};
constexpr std::array<Flood, 3> floods{{
    {"lines", "exec yes 'P1: 3.601200 V DC'"},
    {"no line ends", "exec cat /dev/zero"},
    {"deaf to SIGTERM", "trap '' TERM; exec yes 'P1: 3.601200 V DC'"},
}};
static_assert(floods.size() == 3);

// The process's resident memory, now or at its peak, in KiB.
long statusKib(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').constFirst().toLong();
    return -1;
}

// Sets the peak back to what is resident now.
void resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak of resident memory");
}

// Runs the event loop until the condition holds, as the program's own loop runs: without the pauses
// of QTest::qWaitFor, in which Qt would read the flood more slowly than the program does.
bool runUntil(const std::function<bool()>& condition, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

QString standIn(const QTemporaryDir& folder, const Flood& flood) {
    const QString path = folder.filePath(QStringLiteral("sigrok-cli"));
    QFile file(path);
    const QByteArray script = QByteArray("#!/bin/sh\n"
                                         "case \" $* \" in\n"
                                         "*\" --scan \"*) printf 'The following devices were found:\\n"
                                         "scpi-dmm - Stand-in 1.0 with 1 channel: P1\\n'; exit 0 ;;\n"
                                         "*\" --continuous \"*) ;;\n"
                                         "*) exit 0 ;;\n"
                                         "esac\n") +
                              flood.command + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        qFatal("cannot write the stand-in sigrok-cli");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void BM_StopAFloodingSigrokCli(benchmark::State& state) {
    const Flood& flood = floods.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(flood.name);
    const QTemporaryDir folder;
    MeterSession session;
    session.setProgram(standIn(folder, flood));
    double mostGrowthMiB = 0;
    for (auto _ : state) {
        session.connectTo(QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/1"));
        if (!runUntil([&] { return session.acquisitionProcessId() != 0; }, patienceMs))
            qFatal("the stand-in's acquisition never started: %s", qPrintable(session.problem()));
        runUntil([] { return false; }, floodBeforeStopMs);

        resetPeak();
        const long before = statusKib("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        session.disconnectMeter();
        if (!runUntil([&] { return session.findChildren<QProcess*>().isEmpty(); }, patienceMs))
            qFatal("the stand-in outlived its stop");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        mostGrowthMiB = std::max(mostGrowthMiB, static_cast<double>(statusKib("VmHWM:") - before) / 1024);
    }
    state.counters["peakGrowthMiB"] = mostGrowthMiB;
}
BENCHMARK(BM_StopAFloodingSigrokCli)
    ->DenseRange(0, static_cast<int>(floods.size()) - 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace harnvik::meter

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
