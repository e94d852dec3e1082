/*
 * A Qt Test suite that drives the board table through TableFixture. It checks the table's first
 * size and place beside the guide, the frozen Component and Pin columns, and the verdict count
 * line. It also checks the filter and Shift+F3 for pins that differ from the known-good boards,
 * the marking of text that is no reading, and the deviation format. Each test runs against a
 * program started fresh in init over new isolated settings. cleanup destroys the program before
 * the settings it was started over.
 */
#include "tests/support/condition_wait.h"
#include "tests/support/isolated_settings.h"
#include "tests/table/table_fixture.h"
#include "window/application.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>

#include <optional>

using namespace harnvik;
using harnvik::testing::goodBoard;
using harnvik::testing::pin;
using table::Column;
using table::columnIndex;

// How the board table shows its pins at a glance: its first size, the columns kept in view, the
// count of the pins by verdict.
class TableViewTest : public QObject, public testing::TableFixture {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;

    // The columns shown, left to right.
    QList<int> shownColumns() const {
        // Walks table::columns in its own order and keeps the model index of each column the view
        // does not hide.
        QList<int> shown;
        for (const table::ColumnRow& row : table::columns)
            if (!view()->isColumnHidden(columnIndex(row.column)))
                shown << columnIndex(row.column);
        return shown;
    }
    // Reads the count line, the control named "pinCount" below the table.
    QString count() const { return line("pinCount")->text(); }

private slots:
    void initTestCase() {
        // Test mode moves standard paths away from the user's own locations; it is set before the
        // application is prepared so nothing resolves the real ones first.
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        // Fresh settings are made before the program starts, so each test begins from the same
        // empty state rather than what an earlier test stored.
        settings.emplace();
        QVERIFY(startProgram());
    }

    void cleanup() {
        // The program goes first so it is gone before the settings it used are torn down.
        program.reset();
        settings.reset();
    }

    // On a real screen: every column shown is whole where the room beside the guide allows it, and
    // the table takes all that room where it does not; every row is in view where the screen is
    // high enough, each as tall as its text.
    void theFirstSizeShowsTheColumnsAndRows() {
        // Only under xcb is the available screen area and the guide's frame real enough to measure
        // room against.
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("the room beside the guide is a real screen's");
        openTable();
        const QRect screen = guide->screen()->availableGeometry();
        const QRect guideFrame = guide->frameGeometry();
        const QRect tableFrame = table()->frameGeometry();
        // The table must not cover the guide and must lie wholly inside the screen's available
        // area.
        QVERIFY(!tableFrame.intersects(guideFrame));
        QVERIFY(screen.contains(tableFrame));

        // Each row must be between one font line and eight pixels more, e.g. 16 to 24 px for a 16
        // px line.
        const int line = view()->fontMetrics().height();
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            QVERIFY2(view()->rowHeight(row) >= line && view()->rowHeight(row) <= line + 8,
                     qPrintable(QStringLiteral("row %1 is %2 px for a line of %3 px")
                                    .arg(row)
                                    .arg(view()->rowHeight(row))
                                    .arg(line)));
        // Row 0's height stands for all rows; chrome is what the frame adds above the viewport,
        // such as the header and borders, and the scroll bar height is allowed for before row 44,
        // the last of the 45, must be in view.
        const int rowsHeight = view()->rowHeight(0) * view()->model()->rowCount();
        const int chrome = tableFrame.height() - view()->viewport()->height();
        if (screen.height() >= rowsHeight + chrome + view()->horizontalScrollBar()->sizeHint().height())
            QVERIFY2(view()->visualRect(view()->model()->index(44, 0)).bottom() <
                         view()->viewport()->height(),
                     "the last row is out of view");

        // The room beside the guide is the wider of the gaps to its right and left; the shown
        // columns need their summed widths plus the frame's extra width and 8 px slack.
        int columnsWidth = 0;
        for (const int column : shownColumns())
            columnsWidth += view()->columnWidth(column);
        const int roomBeside =
            std::max(screen.right() - guideFrame.right(), guideFrame.left() - screen.left());
        if (roomBeside >= columnsWidth + (tableFrame.width() - view()->viewport()->width()) + 8) {
            // With enough room nothing scrolls sideways and every shown column ends inside the
            // viewport; otherwise the table must sit against a screen edge to use all the room it
            // can.
            QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
            for (const int column : shownColumns())
                QVERIFY(view()->columnViewportPosition(column) + view()->columnWidth(column) <=
                        view()->viewport()->width());
        } else {
            QVERIFY2(tableFrame.right() == screen.right() || tableFrame.left() == screen.left(),
                     "the table leaves room beside the guide unused");
        }
        // The longest comparison fits its column, as the verdict's words fit theirs.
        const auto fits = [this](const QString& words, Column column) {
            // A text fits when its pixel width plus 8 px of padding is no wider than its column.
            return view()->fontMetrics().horizontalAdvance(words) + 8 <=
                   view()->columnWidth(columnIndex(column));
        };
        QVERIFY(fits(QStringLiteral("differs from the known-good boards (DC volts)"), Column::Comparison));
        QVERIFY(fits(QStringLiteral("not a reading"), Column::Verdict));
    }

    // Scrolled right and down, Component and Pin stay at the table's left, level with their rows;
    // a click there makes the row current, and Enter selects its pin, the keyboard in the table;
    // their headings sort.
    void componentAndPinStayInViewWhileScrolling() {
        openTable();
        // A small size forces a horizontal scroll range, which the retry waits for once the layout
        // settles.
        table()->resize(420, 360);
        QTRY_VERIFY_WITH_TIMEOUT(view()->horizontalScrollBar()->maximum() > 0, testing::conditionWaitMs);
        view()->horizontalScrollBar()->setValue(view()->horizontalScrollBar()->maximum());
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        // A negative position means the main view has scrolled Pin off its left edge.
        QVERIFY(view()->columnViewportPosition(columnIndex(Column::Pin)) < 0); // scrolled out of the table

        // The frozen columns are a second table view laid over the main one's left side.
        auto* frozen = testing::findControl<QTableView>(*table(), QStringLiteral("frozenColumns"));
        QVERIFY(frozen->isVisible());
        // Half a row plus 2 px above the viewport's bottom, inside the last visible row.
        const int y = view()->viewport()->height() - view()->rowHeight(0) / 2 - 2;
        for (const Column column : {Column::Component, Column::Pin}) {
            // The main viewport's origin in table coordinates plus the frozen column's offset and
            // 3 px lands inside that column; childAt then proves the overlay, not the main view,
            // is on top there.
            const int x = view()->viewport()->mapTo(table(), QPoint(0, 0)).x() +
                          frozen->columnViewportPosition(columnIndex(column)) + 3;
            const QPoint at(x, view()->viewport()->mapTo(table(), QPoint(0, y)).y());
            QCOMPARE(table()->childAt(at), frozen->viewport());
            const QModelIndex shown = frozen->indexAt(frozen->viewport()->mapFrom(table(), at));
            QCOMPARE(shown.column(), columnIndex(column));
            // Level with the row the table shows beside it.
            QCOMPARE(shown.row(), view()->indexAt(QPoint(view()->viewport()->width() - 3, y)).row());
        }
        // The overlay's bottom row must also be 44, so it followed the vertical scroll.
        const QModelIndex last =
            frozen->indexAt(QPoint(3, frozen->viewport()->height() - view()->rowHeight(0) / 2 - 2));
        QCOMPARE(last.row(), 44);

        // A click on the overlay must move the main view's current row and hand it the focus, so
        // Enter there selects that row's pin.
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(last).center());
        QCOMPARE(view()->currentIndex().row(), 44);
        QCOMPARE(QApplication::focusWidget(), view());
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(guide->board().model().selected(), &pin("IC302_3"));
        // The current cell moved onto a frozen column scrolls the table no further left.
        const int across = view()->horizontalScrollBar()->value();
        QTest::keyClick(view(), Qt::Key_Home);
        QCOMPARE(view()->currentIndex().column(), columnIndex(Column::Component));
        QCOMPARE(view()->horizontalScrollBar()->value(), across);

        QHeaderView* frozenHeader = frozen->horizontalHeader();
        // Clicking 5 px into the overlay's Pin heading must sort the main view and set the sort
        // combo to match.
        QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {},
                          QPoint(frozenHeader->sectionViewportPosition(columnIndex(Column::Pin)) + 5, 5));
        QCOMPARE(view()->horizontalHeader()->sortIndicatorSection(), columnIndex(Column::Pin));
        QCOMPARE(testing::findControl<QComboBox>(*table(), QStringLiteral("sortColumn"))->currentText(),
                 QStringLiteral("Pin"));
    }

    // Below the table, the pins by verdict, each counted once; it follows every change: a reading
    // typed, a reading off the known-good boards, an unpowered one, boards chosen, the board cleared.
    void thePinsAreCountedAtAGlance() {
        fillAllBut({});
        // From point 32 on, each reading is emptied, leaving 45 − 32 = 13 not measured.
        for (std::size_t at = 32; at < measurementPoints.size(); ++at)
            guide->board().restore(measurementPoints[at], QString(), {});
        // Four readings of 99 and one text that is no reading make the 5 out of range; the other
        // 27 of the 32 are in range.
        for (const char* red : {"IC503_2", "IC503_3", "IC521_1", "IC521_2"})
            guide->board().restore(pin(red), QStringLiteral("99"), {});
        guide->board().restore(pin("IC503_5"), QStringLiteral("probe slipped"), {});
        openTable();
        QCOMPARE(count(), QStringLiteral("45 pins: 27 in range, 5 out of range, 13 not measured"));

        // Only IC503_1 newly differs, so in range drops from 27 to 26; IC503_2 stays counted once,
        // under out of range, and IC302_3 has no diode reading yet.
        guide->board().setKnownGood(
            KnownGoodSet(std::vector{goodBoard(u"SN 12", {{"IC503_1", ReadingKind::DcVolts, u"4.2"},
                                                          {"IC503_2", ReadingKind::DcVolts, u"3.6"},
                                                          {"IC302_3", ReadingKind::Diode, u"0.5"}})}),
            {});
        QCOMPARE(
            count(),
            QStringLiteral("45 pins: 1 differs (IC503 pin 1), 26 in range, 5 out of range, 13 not measured"));
        // An unpowered diode reading of 0.9 against 0.5 adds a second pin that differs and takes
        // one from not measured, 13 to 12.
        guide->board().typeUnpowered(pin("IC302_3"), ReadingKind::Diode, QStringLiteral("0.9"));
        QCOMPARE(count(), QStringLiteral("45 pins: 2 differ (IC503 pin 1, IC302 pin 3), 26 in range, 5 out "
                                         "of range, 12 not measured"));
        // After typing 99 into its field, IC302_3 counts as out of range, not as differing, so out
        // of range goes from 5 to 6.
        QTest::keyClicks(field("IC302_3"), "99");
        QCOMPARE(
            count(),
            QStringLiteral("45 pins: 1 differs (IC503 pin 1), 26 in range, 6 out of range, 12 not measured"));
        // Without known-good boards, IC503_1 returns to in range, 26 + 1 = 27.
        guide->board().setKnownGood(KnownGoodSet(), {});
        QCOMPARE(count(), QStringLiteral("45 pins: 27 in range, 6 out of range, 12 not measured"));
        guide->board().clear();
        // Clearing the board leaves all 45 not measured.
        QCOMPARE(count(), QStringLiteral("45 pins: 0 in range, 0 out of range, 45 not measured"));
    }

    // The pins that differ from the known-good boards, of any kind: shown alone by Show, reached by
    // Shift+F3 in tab order and round, counted first with the first few named; a pin that comes to
    // agree leaves them at once.
    void thePinsThatDifferAreShownReachedAndCounted() {
        fillAllBut({});
        std::vector<KnownGoodBoard> good{goodBoard(u"SN 12", {})};
        // The known-good board first copies every present reading, so all pins agree before five
        // are set apart.
        for (const MeasurementPoint& point : measurementPoints)
            good[0].text(point, ReadingKind::DcVolts) = guide->board().model().reading(point);
        for (const auto& [field, kind, text] : {std::tuple("IC503_8", ReadingKind::DcVolts, u"8.5"),
                                                std::tuple("IC507_3", ReadingKind::DcVolts, u"4.2"),
                                                std::tuple("IC521_4", ReadingKind::Resistance, u"10k"),
                                                std::tuple("Q304_2", ReadingKind::DcVolts, u"7.5"),
                                                std::tuple("IC302_1", ReadingKind::DcVolts, u"14")})
            good[0].text(pin(field), kind) = text;
        guide->board().setKnownGood(KnownGoodSet(good), {});
        // IC521_4 differs only once its resistance, 12 against 10k, is typed.
        guide->board().typeUnpowered(pin("IC521_4"), ReadingKind::Resistance, QStringLiteral("12"));
        openTable();
        // Only the first three pins that differ are named, in the order the filtered rows show
        // them, with the rest counted as "2 more".
        QCOMPARE(count(),
                 QStringLiteral("45 pins: 5 differ (IC503 pin 8, IC521 pin 4, IC507 pin 3 and 2 more), "
                                "40 in range, 0 out of range, 0 not measured"));

        auto* filter = testing::findControl<QComboBox>(*table(), QStringLiteral("pinFilter"));
        // Alt+S takes the focus to the filter, and End picks its last entry.
        QTest::keyClick(view(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), filter, testing::conditionWaitMs);
        QTest::keyClick(filter, Qt::Key_End);
        QCOMPARE(filter->currentText(), QStringLiteral("differ from the known-good boards"));
        QStringList shown;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            shown << cell(row, Column::Component) + QLatin1Char('_') + cell(row, Column::Pin);
        QCOMPARE(shown, (QStringList{"IC503_8", "IC521_4", "IC507_3", "Q304_2", "IC302_1"}));
        // Q304_2 now matches its known-good 7.5 and must leave the filtered rows at once, 5 down
        // to 4.
        guide->board().restore(pin("Q304_2"), QStringLiteral("7.5"), {});
        QCOMPARE(view()->model()->rowCount(), 4);
        QCOMPARE(rowOf(pin("Q304_2")), -1);

        // Home returns the filter to its first entry before the table takes the focus back.
        QTest::keyClick(filter, Qt::Key_Home);
        view()->setFocus();
        guide->selectPin(pin("IC507_3"));
        // After IC507_3, Shift+F3 skips Q304_2, which now agrees, and reaches IC302_1; the next
        // press wraps to the first that differs.
        QTest::keyClick(view(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(guide->board().model().selected(), &pin("IC302_1"));
        QTest::keyClick(view(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(guide->board().model().selected(), &pin("IC503_8")); // round past the end
        QCOMPARE(QApplication::focusWidget(), view());
        // The known-good set is given again, then every remaining pin that differs is set to its
        // known-good text, so none is left.
        guide->board().setKnownGood(KnownGoodSet(std::vector{good[0]}), {});
        for (const char* field : {"IC503_8", "IC507_3", "IC302_1"})
            guide->board().restore(pin(field), exactly(good[0].text(pin(field), ReadingKind::DcVolts)), {});
        guide->board().typeUnpowered(pin("IC521_4"), ReadingKind::Resistance, QStringLiteral("10k"));
        QTest::keyClick(view(), Qt::Key_F3, Qt::ShiftModifier);
        // With nothing left to reach, Shift+F3 only reports so and keeps the selection where it
        // was.
        QCOMPARE(line("status")->text(), QStringLiteral("No pin differs from the known-good boards."));
        QCOMPARE(guide->board().model().selected(), &pin("IC503_8"));
    }

    // Typed into a diode cell, a text that is no reading is marked so in its cell and red, as the
    // guide's field of such a text is; its editor holds the text alone, and it sorts after the
    // readings.
    void aTextThatIsNoReadingIsMarkedInItsCell() {
        openTable();
        const QModelIndex diode = indexOf(pin("IC506_3"), Column::Diode);
        // A double-click opens the cell's editor, which may appear late, hence the retry.
        doubleClick(diode);
        QTRY_VERIFY_WITH_TIMEOUT(cellEditor() != nullptr, testing::conditionWaitMs);
        QTest::keyClicks(cellEditor(), "abc");
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        // Return commits the edit; the retry waits until the board model holds the typed text.
        QTRY_COMPARE_WITH_TIMEOUT(guide->board().model().textOf(pin("IC506_3"), ReadingKind::Diode), u"abc",
                                  testing::conditionWaitMs);
        guide->board().typeUnpowered(pin("IC506_4"), ReadingKind::Diode, QStringLiteral("0.512"));
        guide->selectPin(pin("IC503_1")); // the current row's highlight would hide the tint
        QCOMPARE(indexOf(pin("IC506_3"), Column::Diode).data().toString(),
                 QStringLiteral("abc (not a reading)"));
        QCOMPARE(indexOf(pin("IC506_4"), Column::Diode).data().toString(), QStringLiteral("0.512"));
        const QColor noReading = backgroundOf(pin("IC506_3"), Column::Diode);
        // The text that is no reading must be tinted clearly red: red above 240, green and blue
        // below 210.
        QVERIFY2(noReading.red() > 240 && noReading.green() < 210 && noReading.blue() < 210,
                 qPrintable(noReading.name()));
        const QColor reading = backgroundOf(pin("IC506_4"), Column::Diode);
        // The real reading must not lean red: green at least red less 10.
        QVERIFY2(reading.green() >= reading.red() - 10, qPrintable(reading.name()));

        doubleClick(indexOf(pin("IC506_3"), Column::Diode));
        QTRY_VERIFY_WITH_TIMEOUT(cellEditor() != nullptr, testing::conditionWaitMs);
        // The editor shows the stored text without the marker that the cell displays.
        QCOMPARE(cellEditor()->text(), QStringLiteral("abc"));
        QTest::keyClick(cellEditor(), Qt::Key_Escape);

        auto* sortColumn = testing::findControl<QComboBox>(*table(), QStringLiteral("sortColumn"));
        // The +1 steps past the combo's first entry; sorting by Diode puts the reading ahead of
        // the text that is no reading.
        sortColumn->setCurrentIndex(columnIndex(Column::Diode) + 1);
        QCOMPARE(cell(0, Column::Diode), QStringLiteral("0.512"));
        QCOMPARE(cell(1, Column::Diode), QStringLiteral("abc (not a reading)"));
    }

    // The deviation from the known-good value in % of it, but where the kind's absolute limit
    // decides: near zero, or within that limit, in its unit alone.
    void nearZeroTheDeviationIsInItsUnitAlone_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("knownGood");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("deviation");
        // Each deviation is the reading less the known-good value: 0.002 − 0.003 = −0.001 V; far
        // off, 0.25 − 0.003 = +0.247 V still has no percent, because the known-good value is near
        // zero.
        QTest::newRow("ground pin") << "IC521_4"
                                    << "0.003"
                                    << "0.002"
                                    << "-0.001 V";
        QTest::newRow("ground pin, far off") << "IC521_4"
                                             << "0.003"
                                             << "0.25"
                                             << "+0.247 V";
        // −0.42 V is 11.7 % of 3.58, and it exceeds the 20 mV limit, so the percent is shown.
        QTest::newRow("off the value") << "IC503_7"
                                       << "3.58"
                                       << "3.16"
                                       << "-0.42 V (-11.7 %)";
        // −0.01 V is within 20 mV, so it stands alone; −0.021 V just exceeds it and gains −0.6 %,
        // 0.021 of 3.58 rounded.
        QTest::newRow("within 20 mV") << "IC503_7"
                                      << "3.58"
                                      << "3.57"
                                      << "-0.01 V";
        QTest::newRow("just beyond 20 mV") << "IC503_7"
                                           << "3.58"
                                           << "3.559"
                                           << "-0.021 V (-0.6 %)";
        QTest::newRow("the same") << "IC503_7"
                                  << "3.58"
                                  << "3.58"
                                  << "0 V";
    }

    void nearZeroTheDeviationIsInItsUnitAlone() {
        QFETCH(QString, field);
        QFETCH(QString, knownGood);
        QFETCH(QString, reading);
        QFETCH(QString, deviation);
        const std::string name = field.toStdString();
        // One known-good board holds only this row's DC value for its pin; the pin's reading is
        // then set and the table opened to read the Deviation cell.
        guide->board().setKnownGood(
            KnownGoodSet(
                std::vector{goodBoard(u"SN 12", {{name, ReadingKind::DcVolts, knownGood.toStdU16String()}})}),
            {});
        guide->board().restore(pin(name), reading, {});
        openTable();
        QCOMPARE(cell(rowOf(pin(name)), Column::Deviation), deviation);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class lives in this
// source file.
QTEST_MAIN(TableViewTest)
#include "table_view_test.moc"
