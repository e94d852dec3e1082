// The passing note beside the guide: where it stands, that it keeps out of the guide's way and
// goes after its time.
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/passing_note.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <memory>

using namespace harnvik;

namespace {

// A timer may fire up to 5 % early; the note must not go sooner than that.
constexpr qint64 shortestShowingMs = PassingNote::shownFor.count() * 95 / 100;

} // namespace

class PassingNoteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> guide;
    PassingNote* note = nullptr;

    QRect screen() const { return guide->screen()->availableGeometry(); }

private slots:
    void initTestCase() { prepareApplication(); }

    void init() {
        guide = std::make_unique<testing::WindowWithBoard>();
        note = new PassingNote(*guide);
        guide->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(guide.get(), testing::conditionWaitMs));
    }

    void cleanup() { guide.reset(); }

    // On a screen of 1000x800 at 0,0, a note of 300x30; 2 pixels between the note and the frame.
    void itStandsBelowOrAboveTheFrame_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<bool>("clearOfTheFrame");
        QTest::newRow("room below") << QRect(100, 50, 600, 500) << QPoint(100, 552) << true;
        QTest::newRow("room below, just") << QRect(100, 50, 600, 718) << QPoint(100, 770) << true;
        QTest::newRow("one pixel short below") << QRect(100, 51, 600, 718) << QPoint(100, 19) << true;
        QTest::newRow("room above alone") << QRect(100, 300, 600, 480) << QPoint(100, 268) << true;
        QTest::newRow("room above, just") << QRect(100, 32, 600, 760) << QPoint(100, 0) << true;
        QTest::newRow("right edge off the screen") << QRect(900, 50, 600, 500) << QPoint(700, 552) << true;
        QTest::newRow("left edge off the screen") << QRect(-200, 50, 600, 500) << QPoint(0, 552) << true;
        // No room either side: at the screen's edge on the roomier side, covering the least.
        QTest::newRow("neither, more below") << QRect(100, 10, 600, 770) << QPoint(100, 770) << false;
        QTest::newRow("neither, more above") << QRect(100, 20, 600, 775) << QPoint(100, 0) << false;
        QTest::newRow("larger than the screen") << QRect(-5, -5, 1200, 1000) << QPoint(0, 0) << false;
    }

    void itStandsBelowOrAboveTheFrame() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, place);
        QFETCH(bool, clearOfTheFrame);
        const QRect screenArea(0, 0, 1000, 800);
        const QSize size(300, 30);
        QCOMPARE(passingNotePlace(frame, size, screenArea), place);
        const QRect noteArea(place, size);
        QVERIFY(screenArea.contains(noteArea));
        QCOMPARE(!noteArea.intersects(frame), clearOfTheFrame);
    }

    // Shown from the guide's top and bottom edges of the real screen: below, then above when below is
    // full; never over the guide, its left edge on the guide's, on the screen; gone after its time.
    void itShowsBesideTheGuideAndGoes_data() {
        QTest::addColumn<bool>("atTheBottom");
        QTest::newRow("guide at the screen's top: below") << false;
        QTest::newRow("guide at the screen's bottom: above") << true;
    }

    void itShowsBesideTheGuideAndGoes() {
        QFETCH(bool, atTheBottom);
        const int frameHeight = guide->frameGeometry().height();
        if (frameHeight + 60 > screen().height())
            QSKIP("the screen has no room beside the guide");
        guide->move(screen().left() + 20, atTheBottom ? screen().bottom() + 1 - frameHeight : screen().top());
        QTRY_COMPARE_WITH_TIMEOUT(guide->frameGeometry().top(),
                                  atTheBottom ? screen().bottom() + 1 - frameHeight : screen().top(),
                                  testing::conditionWaitMs);
        auto* field = testing::findControl<QLineEdit>(*guide, QStringLiteral("IC503_1"));
        field->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, testing::conditionWaitMs);

        const QString line = QStringLiteral("Saved \u2068SN 4711.pdf\u2069 at 10:42.");
        QElapsedTimer shown;
        shown.start();
        note->say(line);
        QVERIFY(QTest::qWaitForWindowExposed(note, testing::conditionWaitMs));
        const QRect frame = guide->frameGeometry();
        const QRect at = note->frameGeometry();
        QVERIFY2(!at.intersects(frame),
                 qPrintable(
                     QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        QVERIFY(screen().contains(at));
        QCOMPARE(at.left(), frame.left());
        if (atTheBottom)
            QVERIFY(at.bottom() < frame.top() && frame.top() - at.bottom() <= 4);
        else
            QVERIFY(at.top() > frame.bottom() && at.top() - frame.bottom() <= 4);
        QCOMPARE(note->findChild<QLabel*>()->text(), line);
        QCOMPARE(note->windowTitle(), line);
        QCOMPARE(note->accessibleName(), line);
        QCOMPARE(note->accessibleDescription(), line);
        QVERIFY(note->windowFlags().testFlag(Qt::ToolTip));
        QVERIFY(note->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(QApplication::focusWidget(), field); // the technician types on

        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), testing::conditionWaitMs);
        QVERIFY2(shown.elapsed() >= shortestShowingMs, qPrintable(QString::number(shown.elapsed())));
    }

    // A second line takes the first one's place, in the same window, and is shown its full time.
    void aNewLineReplacesTheOldOne() {
        note->say(QStringLiteral("Saved \u2068a.pdf\u2069 at 10:41."));
        QVERIFY(QTest::qWaitForWindowExposed(note, testing::conditionWaitMs));
        QTest::qWait(1500);
        const QString second = QStringLiteral("Opened \u2068b.csv\u2069 (3 readings) at 10:42.");
        QElapsedTimer shown;
        shown.start();
        note->say(second);
        QCOMPARE(guide->findChildren<PassingNote*>().size(), 1);
        QCOMPARE(note->findChild<QLabel*>()->text(), second);
        QCOMPARE(note->windowTitle(), second);
        QVERIFY(note->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), testing::conditionWaitMs);
        QVERIFY2(shown.elapsed() >= shortestShowingMs, qPrintable(QString::number(shown.elapsed())));
    }

    // A file's name longer than the screen is wide: the note stays on the screen, shortened in its
    // middle, and its title and accessible name keep the line whole.
    void aLongLineStaysOnTheScreen() {
        const QString line = QStringLiteral("Saved \u2068%1.pdf\u2069 at 10:42.").arg(QString(2000, u'n'));
        note->say(line);
        QVERIFY(QTest::qWaitForWindowExposed(note, testing::conditionWaitMs));
        QVERIFY(note->frameGeometry().width() <= screen().width());
        QVERIFY(note->findChild<QLabel*>()->text().contains(QChar(0x2026)));
        QVERIFY(note->findChild<QLabel*>()->text().endsWith(QStringLiteral(" at 10:42.")));
        QCOMPARE(note->windowTitle(), line);
        QCOMPARE(note->accessibleName(), line);
    }
};

QTEST_MAIN(PassingNoteTest)
#include "passing_note_test.moc"
