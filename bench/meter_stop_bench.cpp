// The memory of stopping a sigrok-cli that floods its output. A stand-in prints nothing until it is
// asked to stop, then prints as fast as it can, deaf to that line and to SIGTERM, until it is killed
// after twice the grace. Reported for each stop: the most Qt held of its output (heldBytes), how
// much this process' peak resident memory grew (peakGrowthKiB), and how much the stand-in printed
// after the stop (printedBytes).
#include "meter/sigrok_processes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace harnvik::meter {
namespace {

struct Flood {
    const char* name;
    const char* command; // what the stand-in runs once asked to stop
};
constexpr std::array floods{
    Flood{"lines", "exec yes 'P1: 3.601200 V DC'"},
    Flood{"no line ends", "exec cat /dev/zero"},
};
static_assert(floods.size() == 2);

// A number of /proc/<pid>/<file>'s line that begins with the key, -1 when there is none.
qint64 procNumber(const QString& file, const QByteArray& key) {
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').constFirst().toLongLong();
    return -1;
}

qint64 peakResidentKib() {
    return procNumber(QStringLiteral("/proc/self/status"), "VmHWM:");
}

// Sets the most memory this process has held back to what it holds now.
void resetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak resident memory");
}

QString standIn(const QTemporaryDir& folder, const Flood& flood) {
    QString path = folder.filePath(QStringLiteral("sigrok-cli"));
    QFile file(path);
    const QByteArray script = QByteArray("#!/bin/sh\ntrap '' TERM\nread -r _\n") + flood.command + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        qFatal("cannot write the stand-in");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void BM_StopAFloodingSigrokCli(benchmark::State& state) {
    const Flood& flood = floods.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(flood.name);
    const QTemporaryDir folder;
    const QString program = standIn(folder, flood);
    for (auto _ : state) {
        SigrokProcesses processes;
        QPointer<QProcess> process = processes.make(SigrokProcesses::Stop::AskFirst);
        processes.start(*process, program, {});
        if (!process->waitForStarted())
            qFatal("the stand-in did not start");
        const QString io = QStringLiteral("/proc/%1/io").arg(process->processId());
        const qint64 printedBefore = procNumber(io, "wchar:");

        resetPeakResident();
        const qint64 peakBefore = peakResidentKib();
        qint64 held = 0;
        qint64 printed = 0;
        QEventLoop loop;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
            if (process.isNull()) {
                loop.quit();
                return;
            }
            held = std::max(held, SigrokProcesses::heldOutput(*process));
            printed = std::max(printed, procNumber(io, "wchar:") - printedBefore);
        });
        processes.retire(process);
        sample.start(1);
        QTimer::singleShot(4 * SigrokProcesses::stopGraceMs, &loop,
                           [] { qFatal("the stand-in outlived its kill"); });
        loop.exec();

        state.counters["heldBytes"] = static_cast<double>(held);
        state.counters["peakGrowthKiB"] = static_cast<double>(peakResidentKib() - peakBefore);
        state.counters["printedBytes"] = static_cast<double>(printed);
    }
}
BENCHMARK(BM_StopAFloodingSigrokCli)
    ->DenseRange(0, floods.size() - 1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& values) {
                            return *std::max_element(values.begin(), values.end());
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
