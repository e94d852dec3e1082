// A capture reaching the board table's row: Board::capture, through the table's model and its
// sorting and filtering rows, to the dataChanged the view repaints from; with the table sorted by
// the reading and filtered to the red pins, each capture also moves its row.
#include "table/board_table_controller.h"
#include "table/board_table_model.h"
#include "table/board_table_window.h"
#include "tests/support/window_with_board.h"
#include "window/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <vector>

namespace harnvik {
namespace {

// The guide with its table open, every pin measured.
class OpenTable {
public:
    OpenTable() {
        for (const MeasurementPoint& point : measurementPoints)
            guide.board().restore(point, QStringLiteral("3.6"), {});
        guide.show();
        tables.open();
        if (!QTest::qWaitForWindowExposed(tables.tableWindow()))
            qFatal("the table was not shown");
        rows = tables.tableWindow()->findChild<QTableView*>(QStringLiteral("pins"))->model();
        QObject::connect(rows, &QAbstractItemModel::dataChanged, [this] { ++changes; });
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, [this] { ++changes; });
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, [this] { ++changes; });
        QObject::connect(rows, &QAbstractItemModel::rowsRemoved, [this] { ++changes; });
        QApplication::processEvents();
    }
    void sortByReadingShowingRed() {
        auto* sort = tables.tableWindow()->findChild<QComboBox*>(QStringLiteral("sortColumn"));
        sort->setCurrentIndex(table::columnIndex(table::Column::Reading) + 1);
        tables.tableWindow()->findChild<QComboBox*>(QStringLiteral("pinFilter"))->setCurrentIndex(1);
        QApplication::processEvents();
    }
    // Captures into one pin, in range and out of it by turns; fails the run when the rows did not hear.
    void capture(benchmark::State& state, bool paint) {
        const MeasurementPoint& point = measurementPoints[20];
        bool red = false;
        for (auto _ : state) {
            red = !red;
            const int before = changes;
            guide.board().capture(point, red ? QStringLiteral("9.1") : QStringLiteral("3.6"),
                                  QStringLiteral("bench meter"));
            if (changes == before)
                state.SkipWithError("the table's rows heard nothing of the capture");
            if (paint)
                QApplication::processEvents(); // the view repaints the row
        }
    }

    testing::WindowWithBoard guide;
    table::BoardTableController tables{guide.asGuide(), guide.board()};
    QAbstractItemModel* rows = nullptr;
    int changes = 0;
};

void BM_CaptureToTableRow(benchmark::State& state) {
    OpenTable open;
    open.capture(state, false);
}
BENCHMARK(BM_CaptureToTableRow)->Unit(benchmark::kMicrosecond);

void BM_CaptureToTableRowPainted(benchmark::State& state) {
    OpenTable open;
    open.capture(state, true);
}
BENCHMARK(BM_CaptureToTableRowPainted)->Unit(benchmark::kMicrosecond);

void BM_CaptureToSortedFilteredTable(benchmark::State& state) {
    OpenTable open;
    open.sortByReadingShowingRed();
    open.capture(state, false);
}
BENCHMARK(BM_CaptureToSortedFilteredTable)->Unit(benchmark::kMicrosecond);

void BM_CaptureToSortedFilteredTablePainted(benchmark::State& state) {
    OpenTable open;
    open.sortByReadingShowingRed();
    open.capture(state, true);
}
BENCHMARK(BM_CaptureToSortedFilteredTablePainted)->Unit(benchmark::kMicrosecond);

// New known-good boards (10 boards, every pin of every kind) reaching every row of the open table,
// painted: the comparisons of 45 rows worked out again for what the view shows.
void BM_KnownGoodToTablePainted(benchmark::State& state) {
    OpenTable open;
    std::vector<KnownGoodBoard> boards(10);
    for (std::size_t board = 0; board < boards.size(); ++board) {
        boards[board].reference = u"SN " + QString::number(board).toStdU16String();
        for (const MeasurementPoint& point : measurementPoints) {
            const std::u16string step = QString::number(board).toStdU16String();
            boards[board].text(point, ReadingKind::DcVolts) = u"3.5" + step;
            boards[board].text(point, ReadingKind::Diode) = u"0.51" + step;
            boards[board].text(point, ReadingKind::Resistance) = u"1.2" + step + u"k";
        }
    }
    const KnownGoodSet set(boards);
    for (auto _ : state) {
        const int before = open.changes;
        open.guide.board().setKnownGood(set, {});
        if (open.changes == before)
            state.SkipWithError("the table's rows heard nothing of the known-good boards");
        QApplication::processEvents(); // the view repaints every row
    }
}
BENCHMARK(BM_KnownGoodToTablePainted)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace harnvik
