#include "guide/measurement_table.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/recovery_file.h"
#include "window/recovery_keeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace harnvik {
namespace {

const QString megabyte = QString(1 << 20, u'7');

Recovery fullBoard(bool withMegabyte) {
    Recovery recovery{QDateTime::currentDateTime(), QStringLiteral("SN 4711"), {}};
    for (const MeasurementPoint& point : measurementPoints)
        recovery.fields.push_back({QString::fromLatin1(point.field()), QStringLiteral("3.61"), QString()});
    if (withMegabyte)
        recovery.fields.front().text = megabyte;
    return recovery;
}

// One write of the recovery file, atomically through QSaveFile: 45 full fields, then one of them a
// megabyte.
void BM_RecoveryWrite(benchmark::State& state) {
    QTemporaryDir folder;
    const Recovery recovery = fullBoard(state.range(0) != 0);
    const QString path = folder.filePath(QStringLiteral("recovery.json"));
    for (auto _ : state)
        if (!writeRecoveryFile(path, recovery).isEmpty())
            state.SkipWithError("the file was not written");
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_RecoveryWrite)->ArgName("megabyte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading it back, as a start after a crash does.
void BM_RecoveryRead(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recovery.json"));
    writeRecoveryFile(path, fullBoard(state.range(0) != 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecoveryFile(path));
}
BENCHMARK(BM_RecoveryRead)->ArgName("megabyte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a start adds when nothing is to be offered: looking into a data folder that does not exist
// (the first start), and into one holding the file of another running Harnvik, whose lock is live.
void BM_StartUpLooksForRecovery(benchmark::State& state) {
    QTemporaryDir folder;
    const bool held = state.range(0) != 0;
    QLockFile lock(folder.filePath(QStringLiteral("recovery-running.json.lock")));
    if (held) {
        writeRecoveryFile(folder.filePath(QStringLiteral("recovery-running.json")), fullBoard(false));
        lock.tryLock(0);
    }
    MainWindow window;
    RecoveryKeeper keeper(window, held ? folder.path() : folder.filePath(QStringLiteral("none")));
    for (auto _ : state)
        keeper.offerLeftRecoveries();
}
BENCHMARK(BM_StartUpLooksForRecovery)->ArgName("heldFile")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The refresh tick's intervals over two seconds of the shown window while a field changes every
// 50 ms, so that the keeper writes all the time: 45 full fields, one of them a megabyte, or, for
// comparison, no keeper at all. The tick is due every 100 ms.
void BM_TickIntervalWhileWriting(benchmark::State& state) {
    const bool keeping = state.range(0) != 0;
    QTemporaryDir folder;
    MainWindow window;
    if (keeping)
        new RecoveryKeeper(window, folder.path());
    for (const MeasurementPoint& point : measurementPoints)
        window.findChild<QLineEdit*>(QString::fromLatin1(point.field()))->setText(QStringLiteral("3.61"));
    window.findChild<QLineEdit*>(QStringLiteral("IC503_1"))->setText(megabyte);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    auto* tick = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* changing = window.findChild<QLineEdit*>(QStringLiteral("IC302_3"));
    std::vector<double> intervals;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        const QMetaObject::Connection counting = QObject::connect(tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(static_cast<double>(now - last) / 1e6);
            last = now;
        });
        QTimer change;
        int n = 0;
        QObject::connect(&change, &QTimer::timeout, [&] { changing->setText(QString::number(++n)); });
        change.start(50);
        while (clock.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QObject::disconnect(counting);
    }
    std::ranges::sort(intervals);
    state.counters["ticks"] = static_cast<double>(intervals.size());
    state.counters["median_ms"] = intervals[intervals.size() / 2];
    state.counters["longest_ms"] = intervals.back();
}
BENCHMARK(BM_TickIntervalWhileWriting)
    ->ArgName("keeping")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace harnvik
