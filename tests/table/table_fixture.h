#pragma once

#include "core/text.h"
#include "report/report.h"
#include "report/report_csv.h"
#include "table/board_table_controller.h"
#include "table/board_table_model.h"
#include "table/board_table_window.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/program_fixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>

namespace harnvik::testing {

inline const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

using KindTexts = std::initializer_list<std::tuple<std::string_view, ReadingKind, std::u16string>>;

// A known-good board with these texts, as the chooser builds it from a report.
inline KnownGoodBoard goodBoard(std::u16string reference, KindTexts texts) {
    KnownGoodBoard board;
    board.reference = std::move(reference);
    for (const auto& [field, kind, text] : texts)
        board.text(pin(field), kind) = text;
    return board;
}

// A CSV report as the program saves it, of a board with these DC readings; false when it could not
// be written.
[[nodiscard]] inline bool
writeReport(const QString& path, std::u16string reference, std::string savedAt,
            std::initializer_list<std::pair<std::string_view, std::u16string>> readings) {
    BoardModel board;
    for (const auto& [field, text] : readings)
        board.restore(pin(field), text, {}, 0);
    board.setReference(std::move(reference));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(report::reportCsv(
               report::makeReport(board, std::move(savedAt), [](std::int64_t) { return 0; })))) > 0;
}

// The board table of the whole program as main builds it, for a test class that drives it.
class TableFixture : public ProgramFixture {
protected:
    table::BoardTableController& tables() const { return program->table(); }
    table::BoardTableWindow* table() const { return tables().tableWindow(); }
    QTableView* view() const { return findControl<QTableView>(*table(), QStringLiteral("pins")); }
    QLabel* line(const char* name) const { return findControl<QLabel>(*table(), latin1(name)); }
    QString cell(int row, table::Column column) const {
        return view()->model()->index(row, table::columnIndex(column)).data().toString();
    }
    // The row the table shows a pin in, -1 when filtered out.
    int rowOf(const MeasurementPoint& point) const {
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            if (cell(row, table::Column::Component) == latin1(point.group().designator) &&
                cell(row, table::Column::Pin) == QString::number(point.pin))
                return row;
        return -1;
    }
    QModelIndex indexOf(const MeasurementPoint& point, table::Column column) const {
        return view()->model()->index(rowOf(point), table::columnIndex(column));
    }
    // The colour behind a cell's text, as the table paints it.
    QColor backgroundOf(const MeasurementPoint& point, table::Column column) const {
        view()->scrollTo(indexOf(point, column));
        const QRect cell = view()->visualRect(indexOf(point, column));
        if (!view()->viewport()->rect().contains(cell.topLeft() + QPoint(2, 3)))
            return {};
        return view()->viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.top() + 3);
    }
    // The editor of a cell, open with the keyboard in it; null when no cell is edited.
    QLineEdit* cellEditor() const {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr && view()->isAncestorOf(editor) ? editor : nullptr;
    }
    // A double-click on a cell as the view receives it: QTest's double-click is only the second
    // press, which the view takes for one only after the first.
    void doubleClick(const QModelIndex& index) {
        view()->scrollTo(index);
        const QPoint at = view()->visualRect(index).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    }

    // Ctrl+T in the guide: the table opens with the keyboard in its list of pins.
    void openTable() {
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_T));
        QVERIFY(table() != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(table(), testing::conditionWaitMs));
        view()->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view(), testing::conditionWaitMs);
    }
    // Fills every pin with a reading in its range but those given, which are left as they are.
    void fillAllBut(std::initializer_list<std::string_view> left) {
        for (const MeasurementPoint& point : measurementPoints) {
            if (std::find(left.begin(), left.end(), point.field()) != left.end())
                continue;
            const RangeRule& rule = point.rule;
            const double volts = rule.kind == RangeRule::Kind::Below
                                     ? 0.01
                                     : static_cast<double>(rule.lowMillivolts + rule.highMillivolts) / 2000;
            guide->board().restore(point, QString::number(volts), {});
        }
    }
};

} // namespace harnvik::testing
