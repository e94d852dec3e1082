#include "table/board_table_controller.h"
#include "table/board_table_model.h"
#include "table/board_table_window.h"
#include "table/placement.h"
#include "tests/support/find_control.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <optional>

using namespace harnvik;
using table::Column;
using table::columnIndex;

namespace {

const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

} // namespace

// The board table in the whole program as main builds it: opened from the guide, driven from the
// keyboard, the guide's selection and the table's rows in step.
class TableTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;

    table::BoardTableController& tables() const { return program->table(); }
    table::BoardTableWindow* table() const { return tables().tableWindow(); }
    QTableView* view() const { return testing::findControl<QTableView>(*table(), QStringLiteral("pins")); }
    QString status() const {
        return testing::findControl<QLabel>(*table(), QStringLiteral("status"))->text();
    }
    QString cell(int row, Column column) const {
        return view()->model()->index(row, columnIndex(column)).data().toString();
    }
    // A column's texts from the top row down, as the table shows them now.
    QStringList column(Column column) const {
        QStringList texts;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            texts << cell(row, column);
        return texts;
    }
    // The row the table shows a pin in, -1 when filtered out.
    int rowOf(const MeasurementPoint& point) const {
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            if (cell(row, Column::Component) == latin1(point.group().designator) &&
                cell(row, Column::Pin) == QString::number(point.pin))
                return row;
        }
        return -1;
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
    const MeasurementPoint* selected() const { return guide->board().model().selected(); }
    QString prompt() const {
        return testing::findControl<QLabel>(*guide, QStringLiteral("Information"))->text();
    }

    // Ctrl+T in the guide: the table opens with the keyboard.
    void openTable() {
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_T));
        QVERIFY(table() != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(table()));
        view()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view());
    }
    // The keyboard is where it was: in the table's list of pins.
    void keyboardStaysInTheTable() {
        QCOMPARE(QApplication::activeWindow(), table());
        QCOMPARE(QApplication::focusWidget(), view());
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

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings.emplace();
        QVERIFY(startProgram());
    }

    void cleanup() {
        program.reset();
        settings.reset();
    }

    // One row per pin in tab order, IC303's pins apart from IC302's, every verdict in words, the
    // source and the time; nothing of the table exists before it is first opened.
    void everyPinIsARowInWords() {
        QCOMPARE(guide->findChild<table::BoardTableWindow*>(), nullptr);
        QTest::keyClicks(field("IC503_1"), "3.6");
        QTest::keyClicks(field("IC503_2"), "9");
        QTest::keyClicks(field("IC503_3"), "3,6 volts");
        guide->board().restore(pin("IC302_3"), QStringLiteral("5"), "Agilent Technologies 34405A 1.0");
        openTable();
        QCOMPARE(view()->model()->rowCount(), 45);
        QCOMPARE(column(Column::Component).mid(39),
                 (QStringList{"Q304", "Q304", "IC303", "IC303", "IC302", "IC302"}));
        QCOMPARE(column(Column::Pin).mid(41), (QStringList{"1", "3", "1", "3"}));
        QCOMPARE(cell(0, Column::Expected), QStringLiteral("between 2.8 V and 4.3 V"));
        QCOMPARE(cell(3, Column::Expected), QStringLiteral("below 0.3 V"));
        QCOMPARE(column(Column::Verdict).mid(0, 4),
                 (QStringList{"in range", "out of range", "not a reading", "not measured"}));
        QCOMPARE(column(Column::Reading).mid(0, 4), (QStringList{"3.6", "9", "3,6 volts", ""}));
        QCOMPARE(column(Column::Source).mid(0, 4), (QStringList{"typed", "typed", "typed", ""}));
        QCOMPARE(cell(44, Column::Source), QStringLiteral("Agilent Technologies 34405A 1.0"));
        QVERIFY(!cell(0, Column::Time).isEmpty());
        QCOMPARE(cell(44, Column::Time), QString()); // restored without a time
        QCOMPARE(cell(3, Column::Time), QString());
        QCOMPARE(table()->windowTitle(), QStringLiteral("Board table \u2014 Harnvik"));
    }

    // A changed reading, a changed note, a restore: that pin's row alone, at once.
    void aChangeUpdatesItsRowAlone() {
        openTable();
        QSignalSpy changes(view()->model(), &QAbstractItemModel::dataChanged);
        const auto onlyRow = [&](int row) {
            QCOMPARE(changes.size(), 1);
            QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), row);
            QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), row);
            changes.clear();
        };
        QTest::keyClicks(field("IC506_2"), "4");
        onlyRow(17);
        QCOMPARE(cell(17, Column::Reading), QStringLiteral("4"));
        guide->board().capture(pin("IC507_1"), QStringLiteral("3.981"), QStringLiteral("practice meter"));
        onlyRow(24);
        QCOMPARE(cell(24, Column::Source), QStringLiteral("practice meter"));
        guide->board().setNote(pin("Q304_2"), QStringLiteral("cold joint?"));
        onlyRow(39);
        QCOMPARE(cell(39, Column::Note), QStringLiteral("cold joint?"));
        guide->board().clear();
        QCOMPARE(cell(17, Column::Reading), QString());
        QCOMPARE(cell(39, Column::Note), QString());
    }

    // Sort by: and Show: reached by their mnemonics, chosen with the arrows; the header's
    // indicator and the combo agree.
    void sortsAndFiltersFromTheKeyboard() {
        guide->board().restore(pin("IC503_1"), QStringLiteral("4.2"), {});
        guide->board().restore(pin("IC503_2"), QStringLiteral("12"), {});
        guide->board().restore(pin("IC503_3"), QStringLiteral("-0.5"), {});
        guide->board().restore(pin("IC503_5"), QStringLiteral("probe slipped"), {});
        guide->board().restore(pin("IC503_6"), QStringLiteral("3.59"), {});
        openTable();
        auto* sortColumn = testing::findControl<QComboBox>(*table(), QStringLiteral("sortColumn"));
        QTest::keyClick(view(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), sortColumn);
        for (int step = 0; step < 4; ++step) // tab order, Component, Pin, Expected, Reading
            QTest::keyClick(sortColumn, Qt::Key_Down);
        QCOMPARE(sortColumn->currentText(), QStringLiteral("Reading"));
        // Readings by value, then what is no reading, then the pins not measured.
        QCOMPARE(column(Column::Reading).mid(0, 7),
                 (QStringList{"-0.5", "3.59", "4.2", "12", "probe slipped", "", ""}));
        QCOMPARE(view()->horizontalHeader()->sortIndicatorSection(), columnIndex(Column::Reading));

        auto* descending = testing::findControl<QCheckBox>(*table(), QStringLiteral("sortDescending"));
        QTest::keyClick(sortColumn, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(descending->isChecked());
        QCOMPARE(column(Column::Reading).mid(40),
                 (QStringList{"probe slipped", "12", "4.2", "3.59", "-0.5"}));
        QCOMPARE(view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        auto* filter = testing::findControl<QComboBox>(*table(), QStringLiteral("pinFilter"));
        QTest::keyClick(descending, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), filter);
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(filter->currentText(), QStringLiteral("out of range"));
        QCOMPARE(column(Column::Reading), (QStringList{"probe slipped", "12", "-0.5"}));
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(filter->currentText(), QStringLiteral("not measured"));
        QCOMPARE(view()->model()->rowCount(), 40);
        // A pin measured leaves the list of those not measured at once.
        guide->board().restore(pin("IC503_4"), QStringLiteral("0.01"), {});
        QCOMPARE(view()->model()->rowCount(), 39);
        QCOMPARE(rowOf(pin("IC503_4")), -1);

        // A click on a heading sorts as the combo does, and the combo says so.
        QTest::keyClick(filter, Qt::Key_Home);
        const QHeaderView* header = view()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(columnIndex(Column::Pin)) + 5, 5));
        QCOMPARE(sortColumn->currentText(), QStringLiteral("Pin"));
        const bool down = header->sortIndicatorOrder() == Qt::DescendingOrder;
        QCOMPARE(descending->isChecked(), down);
        QCOMPARE(cell(down ? 0 : 44, Column::Pin), QStringLiteral("18"));
        // Back to the tab order.
        QTest::keyClick(sortColumn, Qt::Key_Home);
        QCOMPARE(
            column(Column::Component).mid(0, 9),
            (QStringList{"IC503", "IC503", "IC503", "IC503", "IC503", "IC503", "IC503", "IC503", "IC521"}));
    }

    // Enter and a double-click select the row's pin in the guide as a click would, and the keyboard
    // stays in the table; the table's current row follows the guide's selection.
    void aRowSelectsItsPinAndFollowsTheGuide() {
        openTable();
        view()->setCurrentIndex(view()->model()->index(0, 0));
        for (int step = 0; step < 5; ++step)
            QTest::keyClick(view(), Qt::Key_Down);
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(selected(), &pin("IC503_6"));
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 6 on IC503"));
        keyboardStaysInTheTable();

        const QModelIndex expected =
            view()->model()->index(rowOf(pin("IC502_9")), columnIndex(Column::Verdict));
        doubleClick(expected);
        QCOMPARE(selected(), &pin("IC502_9"));
        QCOMPARE(cellEditor(), nullptr); // no editor on a cell that is no note
        keyboardStaysInTheTable();

        guide->selectPin(pin("Q304_3"));
        QCOMPARE(view()->currentIndex().row(), rowOf(pin("Q304_3")));
        QTest::mouseMove(field("IC521_7"), QPoint(6, 6));
        QTRY_COMPARE(view()->currentIndex().row(), rowOf(pin("IC521_7")));
    }

    // A double-click on a note's cell edits it; the board keeps it on one line.
    void aNoteIsEditedInItsCell() {
        openTable();
        const MeasurementPoint* before = selected();
        const QModelIndex note = view()->model()->index(rowOf(pin("IC507_3")), columnIndex(Column::Note));
        doubleClick(note);
        QTRY_VERIFY(cellEditor() != nullptr);
        QLineEdit* editor = cellEditor();
        QTest::keyClicks(editor, "reflowed");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(guide->board().model().entry(pin("IC507_3")).note, std::u16string(u"reflowed"));
        QCOMPARE(selected(), before); // editing a note selects no other pin in the guide
        QCOMPARE(QApplication::focusWidget(), view());
    }

    // F2 edits the note of the current row when another key captures; the board's note above the
    // table takes a pasted line break as a blank and shows it so.
    void f2EditsANoteWhenItIsNotTheCaptureKey() {
        Settings::setCaptureKey(QStringLiteral("F9"));
        QVERIFY(startProgram());
        openTable();
        view()->setCurrentIndex(view()->model()->index(rowOf(pin("IC502_18")), columnIndex(Column::Reading)));
        QTest::keyClick(view(), Qt::Key_F2);
        QTRY_VERIFY(cellEditor() != nullptr);
        QTest::keyClicks(cellEditor(), "lifted pad");
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        // The editor hands its text over once the key is through.
        QTRY_COMPARE(guide->board().model().entry(pin("IC502_18")).note, std::u16string(u"lifted pad"));

        auto* boardNote = testing::findControl<QLineEdit>(*table(), QStringLiteral("boardNote"));
        QTest::keyClick(view(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), boardNote);
        QTest::keyClicks(boardNote, "SN 4711, ");
        QGuiApplication::clipboard()->setText(QStringLiteral("no sound\r\nleft channel"));
        QTest::keySequence(boardNote, QKeySequence::Paste);
        QCOMPARE(guide->board().model().boardNote(), std::u16string(u"SN 4711, no sound left channel"));
        QCOMPARE(boardNote->text(), QStringLiteral("SN 4711, no sound left channel"));
        guide->board().setBoardNote(QStringLiteral("opened"));
        QCOMPARE(boardNote->text(), QStringLiteral("opened"));
    }

    // F3 and F4 from the selected pin in tab order, round past the end, in the guide and in the
    // table; with none left the table's status line says so, also when the table opens later.
    void f3AndF4SelectTheNextPinAndWrap() {
        fillAllBut({"IC503_2", "IC507_5"});
        guide->board().restore(pin("IC503_7"), QStringLiteral("9"), {});
        guide->board().restore(pin("IC302_1"), QStringLiteral("open"), {});
        QSignalSpy said(&tables(), &table::BoardTableController::said);
        guide->selectPin(pin("IC506_1"));
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keyClick(guide->focusWidget(), Qt::Key_F3);
        QCOMPARE(selected(), &pin("IC302_1"));
        QTest::keyClick(guide->focusWidget(), Qt::Key_F4);
        QCOMPARE(selected(), &pin("IC503_2")); // round past the end

        openTable();
        QTest::keyClick(view(), Qt::Key_F4);
        QCOMPARE(selected(), &pin("IC507_5"));
        QCOMPARE(view()->currentIndex().row(), rowOf(pin("IC507_5")));
        QTest::keyClick(view(), Qt::Key_F3);
        QCOMPARE(selected(), &pin("IC302_1"));
        QTest::keyClick(view(), Qt::Key_F3);
        QCOMPARE(selected(), &pin("IC503_7"));
        keyboardStaysInTheTable();
        QCOMPARE(said.size(), 0);

        guide->board().restore(pin("IC503_7"), QStringLiteral("3.6"), {});
        guide->board().restore(pin("IC302_1"), QStringLiteral("12"), {});
        QTest::keyClick(view(), Qt::Key_F3);
        QCOMPARE(status(), QStringLiteral("No pin is out of range."));
        QCOMPARE(selected(), &pin("IC503_7"));
        fillAllBut({});
        QTest::keyClick(view(), Qt::Key_F4);
        QCOMPARE(status(), QStringLiteral("Every pin is measured."));
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.last().at(0).toString(), QStringLiteral("Every pin is measured."));
        keyboardStaysInTheTable();
    }

    void theLastWordsWaitForTheTable() {
        fillAllBut({});
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keyClick(guide, Qt::Key_F4);
        QCOMPARE(table(), nullptr);
        openTable();
        QCOMPARE(status(), QStringLiteral("Every pin is measured."));
        tables().say(QStringLiteral("Saved board.pdf at 10:42."));
        QCOMPARE(status(), QStringLiteral("Saved board.pdf at 10:42."));
    }

    // The capture key in the table captures into the selected pin, as in the other windows, and
    // the row shows the reading at once.
    void theCaptureKeyCapturesInTheTable() {
        QVERIFY(startProgram(QStringLiteral("practice")));
        openTable();
        view()->setCurrentIndex(view()->model()->index(rowOf(pin("IC503_2")), 0));
        QTest::keyClick(view(), Qt::Key_Enter);
        QCOMPARE(selected(), &pin("IC503_2"));
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);
        QTest::keyClick(view(), Qt::Key_F2);
        QTRY_VERIFY2_WITH_TIMEOUT(!field("IC503_2")->text().isEmpty(), qPrintable(meterSays("message")),
                                  6000);
        const int row = rowOf(pin("IC503_2"));
        QCOMPARE(cell(row, Column::Reading), field("IC503_2")->text());
        QCOMPARE(cell(row, Column::Verdict), QStringLiteral("in range"));
        QCOMPARE(cell(row, Column::Source), QStringLiteral("practice meter"));
        QVERIFY(!cell(row, Column::Time).isEmpty());
        // The capture moves on to the next pin, and the table with it.
        QCOMPARE(selected(), &pin("IC503_3"));
        QCOMPARE(view()->currentIndex().row(), rowOf(pin("IC503_3")));
        keyboardStaysInTheTable();
    }

    // Beside the guide on a screen with room, never over it; where there is no room beside it, the
    // corner that covers the least of it.
    void itOpensBesideTheGuide_data() {
        QTest::addColumn<QRect>("guide");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        const QRect wide(0, 0, 1920, 1200);
        const QSize guideSize(850, 700);
        QTest::newRow("room on the right")
            << QRect(QPoint(100, 200), guideSize) << wide << QRect(958, 200, 900, 600);
        QTest::newRow("on the right, narrower")
            << QRect(QPoint(535, 250), guideSize) << wide << QRect(1393, 250, 527, 600);
        QTest::newRow("on the left") << QRect(QPoint(1000, 100), guideSize) << wide
                                     << QRect(92, 100, 900, 600);
        QTest::newRow("below") << QRect(QPoint(0, 0), QSize(1900, 500)) << wide << QRect(0, 508, 900, 600);
        QTest::newRow("above") << QRect(QPoint(0, 620), QSize(1900, 580)) << wide << QRect(0, 12, 900, 600);
        QTest::newRow("level with the guide, on the screen")
            << QRect(QPoint(100, 900), guideSize) << wide << QRect(958, 600, 900, 600);
        QTest::newRow("no room: the corner over the least of it")
            << QRect(QPoint(0, 0), QSize(900, 700)) << QRect(0, 0, 1024, 768) << QRect(624, 368, 400, 400);
    }

    void itOpensBesideTheGuide() {
        QFETCH(QRect, guide);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        QCOMPARE(table::placeBeside(guide, screen, QSize(900, 600), QSize(400, 400)), placed);
    }

    // The real windows: the table's frame beside the guide's, and the guide's unchanged.
    void theTableOpensBesideTheGuideUnchanged() {
        const QRect guideBefore = guide->frameGeometry();
        const QWidget* focusBefore = guide->focusWidget();
        openTable();
        QTRY_VERIFY(table()->isVisible());
        QCOMPARE(guide->frameGeometry(), guideBefore);
        QCOMPARE(guide->focusWidget(), focusBefore);
        if (guide->screen()->availableGeometry().width() >= guideBefore.width() * 2)
            QVERIFY2(!table()->frameGeometry().intersects(guideBefore),
                     qPrintable(QStringLiteral("table %1,%2 %3x%4")
                                    .arg(table()->frameGeometry().x())
                                    .arg(table()->frameGeometry().y())
                                    .arg(table()->frameGeometry().width())
                                    .arg(table()->frameGeometry().height())));
        QVERIFY(guide->screen()->availableGeometry().contains(table()->frameGeometry()));
    }
};

QTEST_MAIN(TableTest)
#include "table_test.moc"
