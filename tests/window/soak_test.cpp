// A long session: 100,000 refresh ticks of the real window (25,000 under AddressSanitizer) while
// readings are typed, fields are emptied and the selection moves. Nothing may be lost or altered,
// and memory must settle: the session repeats one block of a thousand ticks, so the window holds the
// same texts at the end of every block and any growth from block to block is a leak.
#include "guide/measurement_table.h"
#include "guide/refresh_tick.h"
#include "tests/support/condition_wait.h"
#include "tests/support/resident_memory.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <random>

using namespace harnvik;

namespace {

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define HARNVIK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNVIK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(HARNVIK_ADDRESS_SANITIZER)
// The sanitizer's own bookkeeping grows with every allocation, so memory is not measured, and a
// quarter of the session reaches every path the whole one does, in a quarter of the time.
constexpr bool measuresMemory = false;
constexpr int ticks = 25'000;
#else
constexpr bool measuresMemory = true;
constexpr int ticks = 100'000;
#endif

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void longSessionLosesNothing() {
        testing::WindowWithBoard window;
        window.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testing::conditionWaitMs));

        std::array<QLineEdit*, measurementPoints.size()> fields{};
        for (const MeasurementPoint& point : measurementPoints)
            fields[point.index()] = window.findChild<QLineEdit*>(QString::fromLatin1(point.field()));
        std::array<QString, measurementPoints.size()> typed;

        const QStringList readings{"3.6",
                                   "0",
                                   "12",
                                   "2,9 V",
                                   "abc",
                                   "-0.1",
                                   "30",
                                   "4.3",
                                   QString(5000, '5'),
                                   QString::fromUtf16(u"\U0001F50B3.6"),
                                   QString("\x01\t7")};
        std::mt19937 random(20261213);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };

        constexpr int block = 1'000;
        long settledKilobytes = 0;
        for (int tick = 1; tick <= ticks; ++tick) {
            const int tickOfBlock = tick % block;
            if (tickOfBlock == 1)
                random.seed(20261213);
            if (tickOfBlock % 20 == 0 && tickOfBlock / 20 < 45) // every pin in turn
                QTest::mouseMove(fields[static_cast<std::size_t>(tickOfBlock / 20)], QPoint(5, 5));
            if (tickOfBlock % 7 == 0) {
                const std::size_t field = pick(fields.size());
                typed[field] =
                    readings[static_cast<qsizetype>(pick(static_cast<std::size_t>(readings.size())))];
                fields[field]->setText(typed[field]);
            }
            if (tickOfBlock % 31 == 0) {
                const std::size_t field = pick(fields.size());
                fields[field]->setFocus();
                fields[field]->selectAll();
                QTest::keyClick(fields[field], Qt::Key_Delete);
                QTest::keyClicks(fields[field], "3.7");
                typed[field] = "3.7";
            }
            refreshTick(window.board().model(), window);
            QApplication::processEvents();
            if (tick == block)
                settledKilobytes = residentKilobytes();
        }

        for (const MeasurementPoint& point : measurementPoints)
            QCOMPARE(fields[point.index()]->text(), typed[point.index()]);

        const long finalKilobytes = residentKilobytes();
        qInfo("resident memory after %d ticks: %ld kB; after %d ticks: %ld kB", block, settledKilobytes,
              ticks, finalKilobytes);
        if (measuresMemory) {
            constexpr long marginKilobytes = 1024;
            QVERIFY2(finalKilobytes - settledKilobytes <= marginKilobytes, "memory keeps growing");
        }
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
