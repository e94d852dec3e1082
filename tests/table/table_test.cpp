#include "core/dialogs.h"
#include "core/fitted_label.h"
#include "core/isolated.h"
#include "core/settings.h"
#include "report/report.h"
#include "report/report_csv.h"
#include "table/board_table_controller.h"
#include "table/board_table_model.h"
#include "table/board_table_window.h"
#include "table/placement.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace harnvik;
using table::Column;
using table::columnIndex;

namespace {

const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

using KindTexts = std::initializer_list<std::tuple<std::string_view, ReadingKind, std::u16string>>;

// A known-good board with these texts, as the chooser builds it from a report.
KnownGoodBoard goodBoard(std::u16string reference, KindTexts texts) {
    KnownGoodBoard board;
    board.reference = std::move(reference);
    for (const auto& [field, kind, text] : texts)
        board.text(pin(field), kind) = text;
    return board;
}

// A CSV report as the program saves it, of a board with these DC readings.
void writeReport(const QString& path, std::u16string reference, std::string savedAt,
                 std::initializer_list<std::pair<std::string_view, std::u16string>> readings) {
    BoardModel board;
    for (const auto& [field, text] : readings)
        board.restore(pin(field), text, {}, 0);
    board.setReference(std::move(reference));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        report::reportCsv(report::makeReport(board, std::move(savedAt), [](std::int64_t) { return 0; }))));
}

// The amber behind a reading that differs from the known-good boards, by its colour alone.
bool isAmber(const QColor& colour) {
    return colour.red() > 240 && colour.green() > 200 && colour.green() < 230 && colour.blue() < 150;
}

} // namespace

// The board table in the whole program as main builds it: opened from the guide, driven from the
// keyboard, the guide's selection and the table's rows in step.
class TableTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;
    // Where the last refusal of a choice showed, and the room its screen has.
    QRect refusalShown;
    QRect refusalScreen;

    table::BoardTableController& tables() const { return program->table(); }
    table::BoardTableWindow* table() const { return tables().tableWindow(); }
    QTableView* view() const { return testing::findControl<QTableView>(*table(), QStringLiteral("pins")); }
    QString status() const {
        return testing::findControl<FittedLabel>(*table(), QStringLiteral("status"))->fullText();
    }
    FittedLabel* knownGoodLine() const {
        return testing::findControl<FittedLabel>(*table(), QStringLiteral("knownGood"));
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
    QModelIndex indexOf(const MeasurementPoint& point, Column column) const {
        return view()->model()->index(rowOf(point), columnIndex(column));
    }
    // The colour behind a cell's text, as the table paints it.
    QColor backgroundOf(const MeasurementPoint& point, Column column) const {
        view()->scrollTo(indexOf(point, column));
        const QRect cell = view()->visualRect(indexOf(point, column));
        if (!view()->viewport()->rect().contains(cell.topLeft() + QPoint(2, 3)))
            return {};
        return view()->viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.top() + 3);
    }
    // "Compare with known-good boards…" in the table, by its mnemonic; the file dialog is answered
    // with these files, the other dialogs (a refusal) kept in `said`.
    void chooseKnownGood(const QStringList& files, QStringList* said = nullptr) {
        answerNextDialog([files](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QStringList quoted;
            for (const QString& file : files)
                quoted << QLatin1Char('"') + file + QLatin1Char('"');
            name->setText(quoted.join(QLatin1Char(' ')));
            QTest::keyClick(name, Qt::Key_Return);
        });
        if (said != nullptr)
            answerNextDialog([this, said](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                    *said << box->text();
                    refusalShown = box->frameGeometry();
                    refusalScreen = box->screen()->availableGeometry();
                }
                dialog.accept();
            });
        // Back from a dialog, as a window manager gives the keyboard back to the window under it.
        table()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(table(), testing::conditionWaitMs));
        QTest::keyClick(view(), Qt::Key_C, Qt::AltModifier);
    }
    QString prompt() const {
        return testing::findControl<QLabel>(*guide, QStringLiteral("Information"))->text();
    }

    // Ctrl+T in the guide: the table opens with the keyboard.
    void openTable() {
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_T));
        QVERIFY(table() != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(table(), testing::conditionWaitMs));
        view()->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view(), testing::conditionWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), sortColumn, testing::conditionWaitMs);
        for (int step = 0; step < 4; ++step) // tab order, Component, Pin, Expected, Reading
            QTest::keyClick(sortColumn, Qt::Key_Down);
        QCOMPARE(sortColumn->currentText(), QStringLiteral("Reading"));
        // Readings by value, then what is no reading, then the pins not measured.
        QCOMPARE(column(Column::Reading).mid(0, 7),
                 (QStringList{"-0.5", "3.59", "4.2", "12", "probe slipped", "", ""}));
        QCOMPARE(view()->horizontalHeader()->sortIndicatorSection(), columnIndex(Column::Reading));

        auto* descending = testing::findControl<QCheckBox>(*table(), QStringLiteral("sortDescending"));
        QTest::keyClick(sortColumn, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(descending->isChecked(), testing::conditionWaitMs);
        QCOMPARE(column(Column::Reading).mid(40),
                 (QStringList{"probe slipped", "12", "4.2", "3.59", "-0.5"}));
        QCOMPARE(view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        auto* filter = testing::findControl<QComboBox>(*table(), QStringLiteral("pinFilter"));
        QTest::keyClick(descending, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), filter, testing::conditionWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(view()->currentIndex().row(), rowOf(pin("IC521_7")),
                                  testing::conditionWaitMs);
    }

    // A double-click on a note's cell edits it; the board keeps it on one line.
    void aNoteIsEditedInItsCell() {
        openTable();
        const MeasurementPoint* before = selected();
        const QModelIndex note = view()->model()->index(rowOf(pin("IC507_3")), columnIndex(Column::Note));
        doubleClick(note);
        QTRY_VERIFY_WITH_TIMEOUT(cellEditor() != nullptr, testing::conditionWaitMs);
        QLineEdit* editor = cellEditor();
        QTest::keyClicks(editor, "reflowed");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(guide->board().model().entry(pin("IC507_3")).note,
                                  std::u16string(u"reflowed"), testing::conditionWaitMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(cellEditor() != nullptr, testing::conditionWaitMs);
        QTest::keyClicks(cellEditor(), "lifted pad");
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        // The editor hands its text over once the key is through.
        QTRY_COMPARE_WITH_TIMEOUT(guide->board().model().entry(pin("IC502_18")).note,
                                  std::u16string(u"lifted pad"), testing::conditionWaitMs);

        auto* boardNote = testing::findControl<QLineEdit>(*table(), QStringLiteral("boardNote"));
        QTest::keyClick(view(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), boardNote, testing::conditionWaitMs);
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
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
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
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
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
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"),
                                  testing::conditionWaitMs);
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

    // The header names each kind's power state and the probe convention; the columns beyond those
    // shown at first are chosen from the header's context menu.
    void theHeaderNamesThePowerStatesAndChoosesColumns() {
        openTable();
        const auto heading = [this](Column column) {
            return view()->model()->headerData(columnIndex(column), Qt::Horizontal).toString();
        };
        QCOMPARE(heading(Column::Reading), QStringLiteral("Reading\nDC V, powered"));
        QCOMPARE(heading(Column::Diode), QStringLiteral("Diode\ndiode V, unpowered:\nred probe on ground"));
        QCOMPARE(heading(Column::Resistance), QStringLiteral("Resistance\nresistance to ground,\nunpowered"));
        QCOMPARE(view()
                     ->model()
                     ->headerData(columnIndex(Column::Diode), Qt::Horizontal, Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("Diode: diode V, unpowered: red probe on ground"));
        QStringList shown;
        for (const table::ColumnRow& row : table::columns)
            if (!view()->isColumnHidden(columnIndex(row.column)))
                shown << latin1(row.heading);
        QCOMPARE(shown, (QStringList{"Component", "Pin", "Expected", "Reading", "Verdict", "Known good",
                                     "Deviation", "Comparison", "Diode", "Resistance", "Note"}));

        // Source ticked in the header's menu shows; Note unticked hides.
        const auto toggle = [this](const QString& heading) {
            QTimer::singleShot(0, this, [heading] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                for (QAction* action : menu->actions())
                    if (action->text() == heading)
                        action->trigger();
                menu->close();
            });
            QHeaderView* header = view()->horizontalHeader();
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    header->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(header->viewport(), &event);
        };
        toggle(QStringLiteral("Source"));
        QVERIFY(!view()->isColumnHidden(columnIndex(Column::Source)));
        toggle(QStringLiteral("Note"));
        QVERIFY(view()->isColumnHidden(columnIndex(Column::Note)));
    }

    // Diode and resistance readings typed in their cells: the board keeps them as typed; a text
    // that is no reading of its kind is said so; without known-good boards there is no verdict.
    void unpoweredReadingsAreTypedInTheirCells_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        const int diode = columnIndex(Column::Diode);
        const int resistance = columnIndex(Column::Resistance);
        const QString noBoards = QStringLiteral("no known-good boards to compare with");
        QTest::newRow("diode in volts") << diode << QStringLiteral("0.512") << noBoards;
        QTest::newRow("diode in millivolts") << diode << QStringLiteral("512 mV") << noBoards;
        QTest::newRow("diode open") << diode << QStringLiteral("OL") << noBoards;
        QTest::newRow("diode in ohms")
            << diode << QStringLiteral("512 \u2126") << QStringLiteral("not a reading");
        QTest::newRow("kilohms with a comma") << resistance << QStringLiteral("1,2 k\u2126") << noBoards;
        QTest::newRow("ohms as a word") << resistance << QStringLiteral("1200 ohm") << noBoards;
        QTest::newRow("resistance open") << resistance << QStringLiteral("ol") << noBoards;
        QTest::newRow("resistance in volts")
            << resistance << QStringLiteral("1.2 V") << QStringLiteral("not a reading");
        QTest::newRow("resistance at the largest reading")
            << resistance << QStringLiteral("10000M") << noBoards;
        QTest::newRow("resistance beyond any meter")
            << resistance << QStringLiteral("10001M") << QStringLiteral("not a reading");
        QTest::newRow("diode beyond any meter")
            << diode << QStringLiteral("99999999999999") << QStringLiteral("not a reading");
    }

    void unpoweredReadingsAreTypedInTheirCells() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        openTable();
        const auto kind = table::columns.at(static_cast<std::size_t>(column)).kind;
        const QModelIndex typedCell = view()->model()->index(rowOf(pin("IC506_3")), column);
        doubleClick(typedCell);
        QTRY_VERIFY_WITH_TIMEOUT(cellEditor() != nullptr, testing::conditionWaitMs);
        // QTest types ASCII alone: an Ω goes in as a keyboard's input method would put it.
        if (typed.contains(QChar(0x2126)))
            cellEditor()->insert(typed);
        else
            QTest::keyClicks(cellEditor(), typed);
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(exactly(guide->board().model().textOf(pin("IC506_3"), kind)), typed,
                                  testing::conditionWaitMs);
        QCOMPARE(typedCell.data().toString(), said == QStringLiteral("not a reading")
                                                  ? typed + QStringLiteral(" (not a reading)")
                                                  : typed);
        QCOMPARE(typedCell.data(Qt::ToolTipRole).toString(), typed + QLatin1Char('\n') + said);
        const int row = rowOf(pin("IC506_3"));
        QCOMPARE(
            typedCell
                .siblingAtColumn(columnIndex(Column::DiodeSource) + (column - columnIndex(Column::Diode)))
                .data()
                .toString(),
            QStringLiteral("typed"));
        const QString comparison =
            typedCell.siblingAtColumn(columnIndex(Column::Comparison)).data().toString();
        QCOMPARE(comparison, said == QStringLiteral("not a reading")
                                 ? latin1(harnvik::rowOf(kind).name) + QStringLiteral(": not a reading")
                                 : QString());
        // The guide's field and the document's verdict know nothing of it.
        QCOMPARE(cell(row, Column::Verdict), QStringLiteral("not measured"));
        QCOMPARE(field("IC506_3")->text(), QString());
        QVERIFY(!isAmber(backgroundOf(pin("IC506_3"), Column::Comparison)));
    }

    // A reading off the known-good value by more than its limit: "differs from the known-good
    // boards" in words and in amber, in its own cells; the document's verdict and the guide's green
    // stay; the guide field's tooltip says the comparison after its own words.
    void aReadingOffTheKnownGoodBoardsIsAmberAndSaidInWords() {
        openTable();
        table()->resize(1200, 800); // every row and column in view, whatever the screen
        QTRY_VERIFY_WITH_TIMEOUT(view()->viewport()->height() > 600, testing::conditionWaitMs);
        guide->board().setKnownGood(KnownGoodSet(std::vector{
                                        goodBoard(u"SN 12", {{"IC503_7", ReadingKind::DcVolts, u"3.58"},
                                                             {"IC503_7", ReadingKind::Diode, u"0.512"}}),
                                        goodBoard(u"SN 40", {{"IC503_7", ReadingKind::DcVolts, u"3.6"},
                                                             {"IC503_7", ReadingKind::Diode, u"0.52"}}),
                                        goodBoard(u"SN 77", {{"IC503_7", ReadingKind::DcVolts, u"3.5"},
                                                             {"IC503_7", ReadingKind::Resistance, u"OL"}}),
                                    }),
                                    {});
        QCOMPARE(knownGoodLine()->fullText(), QStringLiteral("known good: 3 boards: SN 12, SN 40, SN 77"));
        const MeasurementPoint& pin7 = pin("IC503_7");
        const int row = rowOf(pin7);
        QCOMPARE(cell(row, Column::KnownGood), QStringLiteral("3.58 V"));
        QCOMPARE(cell(row, Column::Deviation), QString());
        QCOMPARE(cell(row, Column::Comparison), QString());

        QTest::keyClicks(field("IC503_7"), "3.16");
        guide->selectPin(pin("IC503_1")); // the selected row's highlight would hide any tint
        QCOMPARE(cell(row, Column::Verdict), QStringLiteral("in range"));
        QCOMPARE(cell(row, Column::Deviation), QStringLiteral("-0.42 V (-11.7 %)"));
        QCOMPARE(cell(row, Column::Comparison),
                 QStringLiteral("differs from the known-good boards (DC volts)"));
        QCOMPARE(indexOf(pin7, Column::Deviation).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("-0.42 V (-11.7 %), differs from the known-good boards"));
        QCOMPARE(indexOf(pin7, Column::Comparison).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("DC volts: 3.58 V on the known-good boards (3); this reads 0.42 V lower"));
        QVERIFY(isAmber(backgroundOf(pin7, Column::Comparison)));
        QVERIFY(isAmber(backgroundOf(pin7, Column::Deviation)));
        QVERIFY(!isAmber(backgroundOf(pin7, Column::Verdict)));
        QTRY_VERIFY_WITH_TIMEOUT(isGreen(faceOf(field("IC503_7"))), testing::conditionWaitMs);
        QCOMPARE(field("IC503_7")->toolTip(),
                 QStringLiteral("3.16: in range (expected between 2.8 V and 4.3 V); 3.58 V on the known-good "
                                "boards (3); this reads 0.42 V lower, differs from the known-good boards"));

        // Within the limit: agrees, and no amber.
        field("IC503_7")->setText(QString());
        QTest::keyClicks(field("IC503_7"), "3.6");
        guide->selectPin(pin("IC503_1"));
        QCOMPARE(cell(row, Column::Comparison), QStringLiteral("agrees with the known-good boards"));
        QVERIFY(!isAmber(backgroundOf(pin7, Column::Comparison)));

        // The unpowered kinds compare in their own cells: the median of 0.512 and 0.52 is the lower.
        guide->board().typeUnpowered(pin7, ReadingKind::Diode, QStringLiteral("0.9"));
        guide->board().typeUnpowered(pin7, ReadingKind::Resistance, QStringLiteral("OL"));
        QCOMPARE(cell(row, Column::Comparison), QStringLiteral("differs from the known-good boards (diode)"));
        QCOMPARE(
            indexOf(pin7, Column::Diode).data(Qt::ToolTipRole).toString(),
            QStringLiteral("0.9\n0.512 V on the known-good boards (2); this reads 0.388 V higher: differs "
                           "from the known-good boards"));
        QVERIFY(isAmber(backgroundOf(pin7, Column::Diode)));
        QVERIFY(!isAmber(backgroundOf(pin7, Column::Resistance)));
        QCOMPARE(indexOf(pin7, Column::Resistance).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("OL\nOL (open) on the known-good boards (1); this reads OL too"));
    }

    // Reports of good boards chosen through the dialog, as the program saves them: the newest of a
    // reference counts, a board out of range is warned of, and the choice is remembered for the next
    // start, where a report gone is said and the rest used.
    void knownGoodReportsAreChosenAndRemembered() {
        QTemporaryDir folder;
        const QString older = folder.filePath(QStringLiteral("SN 12 old.csv"));
        const QString newer = folder.filePath(QStringLiteral("SN 12.csv"));
        const QString other = folder.filePath(QStringLiteral("SN 40.csv"));
        writeReport(older, u"SN 12", "2026-12-01T09:00:00", {{"IC503_7", u"3.9"}});
        writeReport(newer, u"SN 12", "2026-12-10T09:00:00", {{"IC503_7", u"3.58"}});
        writeReport(other, u"SN 40", "2026-12-02T09:00:00", {{"IC503_7", u"3.5"}, {"IC503_8", u"12"}});
        openTable();
        chooseKnownGood({newer, older, other});
        QTRY_COMPARE_WITH_TIMEOUT(guide->board().model().knownGood().names().size(), std::size_t{2},
                                  testing::conditionWaitMs);
        QCOMPARE(knownGoodLine()->fullText(), QStringLiteral("known good: 2 boards: SN 12, SN 40"));
        QCOMPARE(testing::findControl<QLabel>(*table(), QStringLiteral("knownGoodWarnings"))->text(),
                 QStringLiteral("SN 40 reads IC503 pin 8 out of range"));
        QCOMPARE(cell(rowOf(pin("IC503_7")), Column::KnownGood),
                 QStringLiteral("3.5 V")); // lower of 3.5, 3.58
        QCOMPARE(cell(rowOf(pin("IC503_7")), Column::KnownGoodBoards), QStringLiteral("2"));
        QCOMPARE(Settings::knownGoodFiles(), (QStringList{newer, older, other}));

        QFile::remove(other);
        QVERIFY(startProgram());
        QCOMPARE(guide->board().model().knownGood().names(), std::vector<std::u16string>{u"SN 12"});
        openTable();
        QVERIFY2(status().contains(QStringLiteral("\u2068%1\u2069").arg(other)), qPrintable(status()));
        QVERIFY(status().endsWith(QStringLiteral("The other known-good boards are used.")));
        QCOMPARE(cell(rowOf(pin("IC503_7")), Column::KnownGood), QStringLiteral("3.58 V"));
    }

    // A report that cannot be read is refused in words naming it, and nothing changes: neither the
    // boards compared with nor the choice remembered.
    void aReportThatCannotBeReadChangesNothing() {
        QTemporaryDir folder;
        const QString good = folder.filePath(QStringLiteral("good.csv"));
        const QString bad = folder.filePath(QStringLiteral("notes.csv"));
        writeReport(good, u"SN 12", "2026-12-10T09:00:00", {{"IC503_7", u"3.58"}});
        QFile notes(bad);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("pin,value\r\n7,3.6\r\n");
        notes.close();
        openTable();
        chooseKnownGood({good});
        QTRY_COMPARE_WITH_TIMEOUT(guide->board().model().knownGood().names().size(), std::size_t{1},
                                  testing::conditionWaitMs);
        QStringList said;
        chooseKnownGood({good, bad}, &said);
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, testing::conditionWaitMs);
        QVERIFY2(said.first().startsWith(QStringLiteral("\u2068%1\u2069 is not a Harnvik report: ").arg(bad)),
                 qPrintable(said.first()));
        QVERIFY(
            said.first().endsWith(QStringLiteral("The known-good boards compared with stay as they were.")));
        QCOMPARE(guide->board().model().knownGood().names(), std::vector<std::u16string>{u"SN 12"});
        QCOMPARE(Settings::knownGoodFiles(), QStringList{good});
    }

    // Each file counts once, however it is reached: of reports without a reference chosen as A, B, C,
    // C again and a link to C, the median is of three boards, and so it is of the list remembered.
    void eachFileCountsOnce() {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("A.csv"));
        const QString b = folder.filePath(QStringLiteral("B.csv"));
        const QString c = folder.filePath(QStringLiteral("C.csv"));
        const QString link = folder.filePath(QStringLiteral("link to C.csv"));
        writeReport(a, {}, "2026-12-10T09:00:00", {{"IC503_7", u"3.5"}});
        writeReport(b, {}, "2026-12-10T09:00:00", {{"IC503_7", u"3.6"}});
        writeReport(c, {}, "2026-12-10T09:00:00", {{"IC503_7", u"3.9"}});
        QVERIFY(QFile::link(c, link));
        openTable();
        chooseKnownGood({a, b, c, c, link});
        QTRY_COMPARE(guide->board().model().knownGood().names(),
                     (std::vector<std::u16string>{u"A.csv", u"B.csv", u"C.csv"}));
        const int row = rowOf(pin("IC503_7"));
        QCOMPARE(cell(row, Column::KnownGood), QStringLiteral("3.6 V"));
        QCOMPARE(cell(row, Column::KnownGoodBoards), QStringLiteral("3"));
        QCOMPARE(Settings::knownGoodFiles(), (QStringList{a, b, c}));

        Settings::setKnownGoodFiles({a, b, c, c, link, c});
        QVERIFY(startProgram());
        openTable();
        QCOMPARE(guide->board().model().knownGood().names().size(), std::size_t{3});
        QCOMPARE(cell(rowOf(pin("IC503_7")), Column::KnownGood), QStringLiteral("3.6 V"));
    }

    // Eighty reports that cannot be read are refused in a message box that stays on the screen: the
    // first five named, the rest counted.
    void manyRefusedReportsKeepTheMessageOnTheScreen() {
        QTemporaryDir folder;
        QStringList notes;
        for (int at = 0; at < 80; ++at) {
            notes << folder.filePath(QStringLiteral("notes %1.csv").arg(at));
            QFile file(notes.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("pin,value\r\n7,3.6\r\n");
        }
        openTable();
        QStringList said;
        chooseKnownGood(notes, &said);
        QTRY_COMPARE(said.size(), 1);
        const QStringList lines = said.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7);
        for (int at = 0; at < 5; ++at)
            QVERIFY2(
                lines[at].startsWith(QStringLiteral("%1 is not a Harnvik report").arg(isolated(notes[at]))),
                qPrintable(lines[at]));
        QCOMPARE(lines[5], QStringLiteral("\u2026 and 75 more"));
        QCOMPARE(lines[6], QStringLiteral("The known-good boards compared with stay as they were."));
        QVERIFY2(refusalShown.width() <= refusalScreen.width() &&
                     refusalShown.height() <= refusalScreen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(refusalShown.width())
                                .arg(refusalShown.height())
                                .arg(refusalScreen.width())
                                .arg(refusalScreen.height())));
        QVERIFY(guide->board().model().knownGood().empty());
    }

    // The list remembered is held: one file named 600 times, by two routes and through a link, is
    // read once; of a list of more reports than are taken, the first are used and the status line
    // says the limit.
    void theRememberedListIsHeld() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        const QString good = folder.filePath(QStringLiteral("good.csv"));
        writeReport(good, {}, "2026-12-10T09:00:00", {{"IC503_7", u"3.58"}});
        const QString link = folder.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(good, link));
        QStringList copies;
        for (int copy = 0; copy < 200; ++copy)
            copies << good << folder.filePath(QStringLiteral("sub/../good.csv")) << link;
        Settings::setKnownGoodFiles(copies);
        QVERIFY(startProgram());
        QCOMPARE(guide->board().model().knownGood().names(), std::vector<std::u16string>{u"good.csv"});
        openTable();
        QCOMPARE(status(), QString());

        QStringList many;
        for (std::size_t at = 0; at <= mostKnownGoodBoards; ++at) {
            many << folder.filePath(QStringLiteral("good-%1.csv").arg(at));
            QVERIFY(QFile::copy(good, many.last()));
        }
        Settings::setKnownGoodFiles(many);
        QVERIFY(startProgram());
        const std::vector<std::u16string>& names = guide->board().model().knownGood().names();
        QCOMPARE(names.size(), mostKnownGoodBoards);
        QCOMPARE(names.back(), QStringLiteral("good-%1.csv").arg(mostKnownGoodBoards - 1).toStdU16String());
        openTable();
        QCOMPARE(status(), QStringLiteral("At most 200 known-good reports are compared with. The first 200 "
                                          "remembered are used."));
    }

    // The status line never sizes its window: reports remembered that cannot be read, of long names,
    // are counted and the first few named; the line shows what fits, whole in its tooltip, and the
    // table is as wide as without them.
    void theStatusLineNeverWidensTheTable() {
        openTable();
        const int width = table()->width();
        const int smallest = table()->minimumSizeHint().width();
        QTemporaryDir folder;
        QStringList gone;
        for (int at = 0; at < 150; ++at)
            gone << folder.filePath(QStringLiteral("board %1 %2.csv").arg(at).arg(QString(200, u'x')));
        Settings::setKnownGoodFiles(gone);
        QVERIFY(startProgram());
        openTable();
        QCOMPARE(table()->width(), width);
        QCOMPARE(table()->minimumSizeHint().width(), smallest);
        auto* line = testing::findControl<FittedLabel>(*table(), QStringLiteral("status"));
        QVERIFY2(line->fullText().startsWith(
                     QStringLiteral("150 known-good reports cannot be read: %1, %2, %3 and "
                                    "147 more.")
                         .arg(isolated(gone[0]), isolated(gone[1]), isolated(gone[2]))),
                 qPrintable(line->fullText().left(300)));
        QVERIFY(
            line->fullText().endsWith(QStringLiteral("147 more. No known-good boards are compared with.")));
        QTRY_VERIFY(line->text().endsWith(QChar(0x2026)));
        QCOMPARE(line->toolTip(), line->fullText());
        // Said in the open table, a longer text widens it no more.
        tables().say(QString(5000, u'w'));
        QCOMPARE(table()->width(), width);
        QCOMPARE(table()->minimumSizeHint().width(), smallest);
        QCOMPARE(line->toolTip(), QString(5000, u'w'));
    }

    // The line of the known-good boards takes one line, however many boards and however
    // long their names: the first ten named, the rest counted, and the table keeps its rows in view.
    void theSetsLineTakesOneLine() {
        openTable();
        table()->resize(900, 700);
        QTRY_VERIFY(view()->viewport()->height() > 300);
        const int rows = view()->viewport()->height();
        const int height = knownGoodLine()->height();
        QVERIFY(height < 2 * knownGoodLine()->fontMetrics().lineSpacing());
        std::vector<KnownGoodBoard> boards;
        for (std::size_t at = 0; at < mostKnownGoodBoards; ++at)
            boards.push_back(
                goodBoard(u"SN " + QString::number(at).toStdU16String() + std::u16string(150, u'x'),
                          {{"IC503_7", ReadingKind::DcVolts, u"3.6"}}));
        guide->board().setKnownGood(KnownGoodSet(boards), {});
        QVERIFY2(knownGoodLine()->fullText().startsWith(QStringLiteral("known good: 200 boards: SN 0xxx")),
                 qPrintable(knownGoodLine()->fullText().left(100)));
        QVERIFY(knownGoodLine()->fullText().endsWith(QStringLiteral("xxx and 190 more")));
        QVERIFY(knownGoodLine()->text().endsWith(QChar(0x2026)));
        QCOMPARE(knownGoodLine()->height(), height);
        QTRY_COMPARE(view()->viewport()->height(), rows);
    }

    // The meter window's line for the selected pin says how the meter's reading compares, after its
    // own words; without a known-good value for the pin it says nothing more.
    void theMeterWindowSaysTheComparison() {
        QVERIFY(startProgram(QStringLiteral("practice")));
        guide->selectPin(pin("IC503_7"));
        QTRY_VERIFY_WITH_TIMEOUT(meterSays("reading") != QStringLiteral("–"), testing::conditionWaitMs);
        QCOMPARE(meterSays("target"), QStringLiteral("IC503 pin 7, expected between 2.8 V and 4.3 V"));
        guide->board().setKnownGood(
            KnownGoodSet(std::vector{goodBoard(u"SN 12", {{"IC503_7", ReadingKind::DcVolts, u"7.5"}})}), {});
        QTRY_VERIFY2_WITH_TIMEOUT(
            meterSays("target").startsWith(QStringLiteral("IC503 pin 7, expected between 2.8 V and 4.3 V; "
                                                          "7.5 V on the known-good boards (1); this reads ")),
            qPrintable(meterSays("target")), testing::conditionWaitMs);
        QVERIFY(meterSays("target").endsWith(QStringLiteral(" V lower")));
    }

    // The same choice from the guide's context menu.
    void theGuideOffersTheComparisonToo() {
        QAction* compare = nullptr;
        for (QAction* action : tables().menuActions())
            if (action->objectName() == QStringLiteral("compareKnownGoodAction"))
                compare = action;
        QVERIFY(compare != nullptr);
        QCOMPARE(compare->text(), QStringLiteral("Compare with known-good boards\u2026"));
        bool asked = false;
        answerNextDialog([&asked](QDialog& dialog) {
            asked = qobject_cast<QFileDialog*>(&dialog) != nullptr;
            dialog.reject();
        });
        compare->trigger();
        QVERIFY(asked);
        QVERIFY(guide->board().model().knownGood().empty());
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
        QTRY_VERIFY_WITH_TIMEOUT(table()->isVisible(), testing::conditionWaitMs);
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
