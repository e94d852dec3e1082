// The board table with a real board and a stand-in for the guide: no main window is made, so the
// table can reach the board only through Board and Guide.
#include "core/board.h"
#include "table/board_table_controller.h"
#include "table/board_table_model.h"
#include "table/board_table_window.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/stand_in_guide.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <optional>

using namespace harnvik;
using namespace harnvik::table;

namespace {

const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

} // namespace

class TableSeamTest : public QObject {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;
    std::optional<Board> board;
    std::optional<testing::StandInGuide> guide;
    BoardTableController* tables = nullptr; // owned by the guide

    QAbstractItemView* pins() const { return tables->tableWindow()->findChild<QAbstractItemView*>("pins"); }
    // The text of a cell in the pin's row, the rows in tab order.
    QString cell(const MeasurementPoint& point, Column column) const {
        const QAbstractItemModel* rows = pins()->model();
        return rows->index(static_cast<int>(point.index()), columnIndex(column)).data().toString();
    }

private slots:
    void init() {
        settings.emplace();
        board.emplace();
        guide.emplace(*board);
        tables = new BoardTableController(*guide, *board);
        tables->open();
        QVERIFY(pins() != nullptr);
    }

    void cleanup() {
        guide.reset();
        board.reset();
        settings.reset();
    }

    // A reading typed, captured or put back in the board reaches its row, with its verdict and source.
    void whatTheBoardHoldsReachesTheRows() {
        board->type(pin("IC503_1"), QStringLiteral("3.6"));
        board->capture(pin("IC503_2"), QStringLiteral("9"), QStringLiteral("Fluke 287"));
        board->restore(pin("Q304_1"), QStringLiteral("abc"), {});
        QCOMPARE(cell(pin("IC503_1"), Column::Reading), QStringLiteral("3.6"));
        QCOMPARE(cell(pin("IC503_1"), Column::Verdict), QStringLiteral("in range"));
        QCOMPARE(cell(pin("IC503_2"), Column::Verdict), QStringLiteral("out of range"));
        QCOMPARE(cell(pin("IC503_2"), Column::Source), QStringLiteral("Fluke 287"));
        QCOMPARE(cell(pin("Q304_1"), Column::Verdict), QStringLiteral("not a reading"));
        board->clear();
        QCOMPARE(cell(pin("IC503_1"), Column::Reading), QString());
    }

    // F3 and F4 ask the guide to select the pin, and the table's current row follows the board's
    // selection, whoever made it.
    void theNextPinIsSelectedThroughTheGuide() {
        board->type(pin("IC503_1"), QStringLiteral("3.6"));
        board->type(pin("IC503_3"), QStringLiteral("9"));
        tables->selectNextOutOfRange();
        QCOMPARE(guide->asked, (std::vector{&pin("IC503_3")}));
        QCOMPARE(board->model().selected(), &pin("IC503_3"));
        QCOMPARE(pins()->currentIndex().row(), static_cast<int>(pin("IC503_3").index()));
        tables->selectNextNotMeasured();
        QCOMPARE(guide->asked.back(), &pin("IC503_4"));
        board->select(&pin("Q304_2"));
        QCOMPARE(pins()->currentIndex().row(), static_cast<int>(pin("Q304_2").index()));
    }
};

QTEST_MAIN(TableSeamTest)
#include "table_seam_test.moc"
