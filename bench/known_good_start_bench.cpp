// The known-good reports remembered from the last run, read again at the start: the longest list
// the program takes, of reports as small as a board's readings make them and of reports at the
// largest a board's texts make them. Each report is a file of its own name (hard links to one file,
// so that the largest list fits on any disk): none counts as another's copy.
#include "core/settings.h"
#include "report/known_good_reports.h"
#include "report/report.h"
#include "report/report_csv.h"
#include "table/board_table_controller.h"
#include "table/board_table_window.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/window_with_board.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace harnvik {
namespace {

// A report of a good board, without a reference (each file a board of its own): every reading of every kind,
// short, or each as long as a reading may be (a value padded with zeros, which the comparison still reads).
std::string goodReport(bool largest) {
    BoardModel board;
    const auto padded = [largest](std::u16string value) {
        if (largest)
            value.resize(longestReading, u'0');
        return value;
    };
    for (const MeasurementPoint& point : measurementPoints) {
        board.restore(point, padded(u"3.60"), "bench meter", 0);
        board.restoreUnpowered(point, ReadingKind::Diode, padded(u"0.510"), {}, 0);
        board.restoreUnpowered(point, ReadingKind::Resistance, padded(u"1.20"), {}, 0);
    }
    return report::reportCsv(
        report::makeReport(board, "2026-12-01T09:00:00", [](std::int64_t) { return 0; }));
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_RememberedKnownGoodAtStart(benchmark::State& state) {
    const bool largest = state.range(0) != 0;
    IsolatedSettings settings;
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("good-0.csv"));
    QFile file(first);
    const std::string report = goodReport(largest);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(report.data(), static_cast<qint64>(report.size())) != static_cast<qint64>(report.size())) {
        state.SkipWithError("the report could not be written");
        return;
    }
    file.close();
    QStringList remembered{first};
    for (std::size_t at = 1; at < mostKnownGoodBoards; ++at) {
        remembered << folder.filePath(QStringLiteral("good-%1.csv").arg(at));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(remembered.last()).constData()) !=
            0) {
            state.SkipWithError("the reports could not be linked");
            return;
        }
    }
    Settings::setKnownGoodFiles(remembered);
    testing::WindowWithBoard guide;
    table::BoardTableController tables(guide.asGuide(), guide.board());
    tables.setKnownGoodReader(&report::readKnownGoodReport);
    for (auto _ : state) {
        tables.compareWithRemembered();
        if (guide.board().model().knownGood().names().size() != mostKnownGoodBoards)
            state.SkipWithError("not every report remembered was read");
    }
    state.counters["reports"] = static_cast<double>(mostKnownGoodBoards);
    state.counters["report MB"] = static_cast<double>(report.size()) / 1e6;
    state.counters["peak resident MB"] = static_cast<double>(peakResidentKilobytes()) / 1024;
}
BENCHMARK(BM_RememberedKnownGoodAtStart)
    ->ArgName("largest")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace harnvik
