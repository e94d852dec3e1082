// The recovery file written, synced and read; the largest file the reader takes read, with the
// process's peak memory; the largest board the limits allow opened from a CSV report and restored
// after a crash, with the process's peak memory; the tick while writing.
#include "core/dialogs.h"
#include "core/recovery_file.h"
#include "core/regular_file.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "recovery/recovery_keeper.h"
#include "report/report_actions.h"
#include "report/report_document.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace harnvik {
namespace {

// The longest reading a field holds, of the character JSON writes longest ("\u0001", 6 bytes).
const QString longestText = QString(static_cast<qsizetype>(longestReading), QChar(1));

// 45 full fields of a few characters, or the largest board: every text at its limit.
Recovery fullBoard(bool largest) {
    const QString note = largest ? QString(static_cast<qsizetype>(longestNote), QChar(1)) : QString();
    Recovery recovery{QDateTime::currentDateTime(),
                      largest ? QString(static_cast<qsizetype>(longestReference), QChar(1))
                              : QStringLiteral("SN 4711"),
                      {},
                      note,
                      std::nullopt};
    for (const MeasurementPoint& point : measurementPoints)
        recovery.fields.push_back(
            {QString::fromLatin1(point.field()), largest ? longestText : QStringLiteral("3.61"),
             largest ? QString(static_cast<qsizetype>(longestMeterName), QChar(1)) : QString(),
             QDateTime::currentMSecsSinceEpoch(), note});
    return recovery;
}

// The process's largest resident size so far, in MiB.
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One write of the recovery file, atomically through QSaveFile, the folder synced after the
// rename: 45 full fields, then the largest board. The folder lies beside the benchmark (a disk,
// where /tmp may be memory), or in HARNVIK_BENCH_DIR.
QString benchFolder() {
    const QString chosen = qEnvironmentVariable("HARNVIK_BENCH_DIR");
    return chosen.isEmpty() ? QDir::currentPath() : chosen;
}

void BM_RecoveryWrite(benchmark::State& state) {
    QTemporaryDir folder(benchFolder() + QStringLiteral("/recovery-bench-XXXXXX"));
    const Recovery recovery = fullBoard(state.range(0) != 0);
    const QString path = folder.filePath(QStringLiteral("recovery.json"));
    for (auto _ : state)
        if (!writeRecoveryFile(path, recovery).isEmpty())
            state.SkipWithError("the file was not written");
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_RecoveryWrite)->ArgName("largest")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the folder's sync adds to each write above.
void BM_RecoveryFolderSync(benchmark::State& state) {
    QTemporaryDir folder(benchFolder() + QStringLiteral("/recovery-bench-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("recovery.json"));
    writeRecoveryFile(path, fullBoard(false));
    for (auto _ : state)
        if (!syncFolderOf(path).isEmpty())
            state.SkipWithError("the folder was not synced");
}
BENCHMARK(BM_RecoveryFolderSync)->Unit(benchmark::kMicrosecond);

// Reading it back, as a start after a crash does.
void BM_RecoveryRead(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recovery.json"));
    writeRecoveryFile(path, fullBoard(state.range(0) != 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecoveryFile(path));
}
BENCHMARK(BM_RecoveryRead)->ArgName("largest")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The largest file the reader takes: the largest board with its unpowered readings and the most
// known-good boards, every text at its limit of the character JSON writes longest, padded with blanks
// to the file's limit. Or a file of that size padded with empty objects instead, which the reader
// refuses before parsing, by the number of values.
QByteArray largestAcceptedFile(bool paddedWithObjects) {
    Recovery recovery = fullBoard(true);
    const RecoveredUnpowered unpowered{longestText,
                                       QString(static_cast<qsizetype>(longestMeterName), QChar(1)),
                                       QDateTime::currentMSecsSinceEpoch()};
    for (RecoveredField& field : recovery.fields)
        field.diode = field.resistance = unpowered;
    KnownGoodBoard good;
    good.reference = std::u16string(longestReference, u'\u0001');
    good.fileName = std::u16string(longestKnownGoodPath, u'\u0001');
    good.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    for (const MeasurementPoint& point : measurementPoints)
        for (const ReadingKindRow& row : readingKinds)
            good.text(point, row.kind) = u"3.58";
    recovery.knownGood.boards.assign(mostKnownGoodBoards, good);
    recovery.knownGood.files.assign(mostKnownGoodBoards,
                                    QString(static_cast<qsizetype>(longestKnownGoodPath), QChar(1)));
    QByteArray bytes = recoveryJson(recovery);
    if (paddedWithObjects) {
        bytes.chop(1); // the closing brace
        bytes += ",\"pad\":[{}";
        while (bytes.size() < largestRecoveryBytes - 4)
            bytes += ",{}";
        bytes += "]}";
    }
    bytes.append(largestRecoveryBytes - bytes.size(), ' ');
    return bytes;
}

// A line of /proc/self/status in MiB: VmRSS, the resident size now, or VmHWM, the largest since the
// count was last set back to it.
double statusMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key)))
                       .trimmed()
                       .split(' ')
                       .front()
                       .toDouble() /
                   1024.0;
    return -1;
}

// The reader's own peak: the largest resident size is set back to the present one (Linux's
// clear_refs) once the file is made, and read after.
void BM_ReadLargestAcceptedFile(benchmark::State& state) {
    const QByteArray bytes = largestAcceptedFile(state.range(0) != 0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        state.SkipWithError("the peak resident size cannot be set back");
    clearRefs.close();
    const double before = statusMiB("VmRSS:");
    bool accepted = false;
    for (auto _ : state)
        accepted = readRecoveryJson(bytes).recovery.has_value();
    if (accepted == (state.range(0) != 0))
        state.SkipWithError("the reader did not take the largest file, or took the padded one");
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["resident_before_MiB"] = before;
    state.counters["peak_MiB"] = statusMiB("VmHWM:");
    state.counters["read_peak_MiB"] = statusMiB("VmHWM:") - before;
}
BENCHMARK(BM_ReadLargestAcceptedFile)
    ->ArgName("paddedWithObjects")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A start after a crash with the largest board left: read, asked (Restore, at once), put into the
// fields and kept again in the program's own file. Then one key typed into a full field.
void BM_RestoreLargestBoard(benchmark::State& state) {
    QTemporaryDir folder(benchFolder() + QStringLiteral("/recovery-bench-XXXXXX"));
    testing::WindowWithBoard window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    for (auto _ : state) {
        state.PauseTiming();
        window.board().clear();
        writeRecoveryFile(folder.filePath(QStringLiteral("recovery-left.json")), fullBoard(true));
        auto* keeper = new RecoveryKeeper(window.asGuide(), window.board(), folder.path());
        answerNextDialog([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }); // Restore
        state.ResumeTiming();
        keeper->offerLeftRecoveries();
        QApplication::processEvents();
        state.PauseTiming();
        delete keeper;
        if (window.filledFieldCount() != static_cast<int>(measurementPoints.size())) {
            state.SkipWithError("the board was not restored");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_RestoreLargestBoard)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ctrl+O of a CSV report holding the largest board: read, checked and put into the fields.
void BM_OpenLargestReport(benchmark::State& state) {
    QTemporaryDir folder(benchFolder() + QStringLiteral("/recovery-bench-XXXXXX"));
    testing::WindowWithBoard window;
    report::ReportActions actions(window.asGuide(), window.board());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    const Recovery board = fullBoard(true);
    for (const MeasurementPoint& point : measurementPoints)
        window.board().restore(point, longestText, board.fields.front().meter.toStdString());
    window.board().setReference(board.reference.toStdU16String());
    const QString path = folder.filePath(QStringLiteral("largest.csv"));
    if (!actions.save({path, report::ReportFormat::Csv}).isEmpty())
        state.SkipWithError("the report was not saved");
    for (auto _ : state) {
        state.PauseTiming();
        window.board().clear();
        state.ResumeTiming();
        if (!actions.openReportFile(path).isEmpty())
            state.SkipWithError("the report was not opened");
        QApplication::processEvents();
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_OpenLargestReport)->Iterations(3)->Unit(benchmark::kMillisecond);

// A key typed into a field of the largest board, with the repaint it causes.
void BM_KeyInLargestBoard(benchmark::State& state) {
    testing::WindowWithBoard window;
    for (const MeasurementPoint& point : measurementPoints)
        window.board().restore(point, longestText, {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("IC503_1"));
    field->setFocus();
    field->setCursorPosition(0);
    for (auto _ : state) {
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_A);
        field->repaint();
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_KeyInLargestBoard)->Unit(benchmark::kMillisecond);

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
    testing::WindowWithBoard window;
    RecoveryKeeper keeper(window.asGuide(), window.board(),
                          held ? folder.path() : folder.filePath(QStringLiteral("none")));
    for (auto _ : state)
        keeper.offerLeftRecoveries();
}
BENCHMARK(BM_StartUpLooksForRecovery)->ArgName("heldFile")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The refresh tick's intervals over two seconds of the shown window while a field changes every
// 50 ms, so that the keeper writes all the time: 45 full fields, one of them at its limit, or, for
// comparison, no keeper at all. The tick is due every 100 ms.
void BM_TickIntervalWhileWriting(benchmark::State& state) {
    const bool keeping = state.range(0) != 0;
    QTemporaryDir folder;
    testing::WindowWithBoard window;
    if (keeping)
        new RecoveryKeeper(window.asGuide(), window.board(), folder.path());
    for (const MeasurementPoint& point : measurementPoints)
        window.findChild<QLineEdit*>(QString::fromLatin1(point.field()))->setText(QStringLiteral("3.61"));
    window.findChild<QLineEdit*>(QStringLiteral("IC503_1"))->setText(longestText);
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
