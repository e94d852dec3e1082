#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace harnvik;
using harnvik::meter::CaptureTone;

namespace {

// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
constexpr double benchNoise = 0.0005;

} // namespace

// The simulated SCPI meter in both its modes, through the real sigrok-cli's scpi-dmm driver: what a
// capture key enters was measured after the key.
class BenchMeterTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<FakeMeter> fakeMeter;
    std::vector<CaptureTone> tones;

    double valueIn(const char* name) const {
        bool number = false;
        const double value = field(name)->text().toDouble(&number);
        return number ? value : std::nan("");
    }
    void connectToFakeMeter() {
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->session().hasFreshReading(), firstReadingMs);
        connect(meterWindow(), &meter::MeterWindow::captureEnded, this,
                [this](CaptureTone tone) { tones.push_back(tone); });
    }

    std::optional<IsolatedSettings> settings; // of each test function alone

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings.emplace();
        QVERIFY(startProgram());
        tones.clear();
    }

    void cleanup() {
        program.reset();
        fakeMeter.reset();
        settings.reset();
    }

    // A meter that takes its value when asked and answers 0.3 s later: F2 0.1 s into a climb from
    // 0 V to 7.31 V. The answer that arrives first after the key was measured before it, at 0 V.
    void theKeyShortlyIntoAClimbTakesTheSettledValue() {
        fakeMeter = std::make_unique<FakeMeter>(FakeMeter::Mode::MeasuresWhenAsked);
        fakeMeter->identity = FakeMeter::measuresWhenAskedModel;
        fakeMeter->answerDelayMs = 300;
        fakeMeter->play({{0, 0.0, 0, benchNoise}});
        QTest::mouseClick(field("IC506_8"), Qt::LeftButton);
        connectToFakeMeter();
        QCOMPARE(meterSays("model"), QStringLiteral("Meter: HEWLETT-PACKARD 34401A 11-5-2"));
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);
        fakeMeter->play({{0, 0.0, 0, benchNoise}, {100, 7.31, 500, benchNoise}});
        QTRY_VERIFY(fakeMeter->scriptElapsedMs() >= 200);
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_COMPARE_WITH_TIMEOUT(tones.size(), 1U, 5000);
        QVERIFY2(std::abs(valueIn("IC506_8") - 7.31) <= 0.01, qPrintable(field("IC506_8")->text()));
        QCOMPARE(tones[0], CaptureTone::InRange);
        QTRY_VERIFY(isGreen(faceOf(field("IC506_8"))));
    }

    // A meter that measures every 200 ms and answers at once with its last finished measurement:
    // sigrok asks it far more often than it measures, so it repeats a value from before the key.
    // The probe moves 50 ms before F2, at several points of the meter's measurement.
    void aLatestValueMeterGivesTheNewPinsValue_data() {
        QTest::addColumn<int>("phaseMs");
        for (const int phase : {20, 100, 180}) // ms after a measurement finished
            QTest::addRow("%dms", phase) << phase;
    }

    void aLatestValueMeterGivesTheNewPinsValue() {
        QFETCH(int, phaseMs);
        fakeMeter = std::make_unique<FakeMeter>(FakeMeter::Mode::LatestValue);
        fakeMeter->play({{0, 3.6, 0, benchNoise}});
        QTest::mouseClick(field("IC503_8"), Qt::LeftButton);
        connectToFakeMeter();
        QVERIFY(meterSays("model").contains(QStringLiteral("Keysight Technologies 34465A")));
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);
        // Asked faster than it measures: the same measurement is read more than once.
        QTRY_VERIFY(fakeMeter->mostAnswersOfOneMeasurement() >= 2);

        // The key phaseMs after a measurement finishes, the probe moved 50 ms before it.
        qint64 keyInMs = phaseMs - fakeMeter->sinceMeasurementFinishedMs();
        while (keyInMs < 100)
            keyInMs += FakeMeter::latestValuePeriodMs;
        QTimer move; // the timers end with the test, whatever happens
        QTimer key;
        bool pressed = false;
        for (QTimer* timer : {&move, &key}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        connect(&move, &QTimer::timeout, this, [this] { fakeMeter->play({{0, 7.31, 0, benchNoise}}); });
        connect(&key, &QTimer::timeout, this, [this, &pressed] {
            pressed = true;
            QTest::keyClick(guide, Qt::Key_F2);
        });
        move.start(static_cast<int>(keyInMs - 50));
        key.start(static_cast<int>(keyInMs));
        QTRY_VERIFY_WITH_TIMEOUT(pressed, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(tones.size(), 1U, 5000);
        QVERIFY2(std::abs(valueIn("IC503_8") - 7.31) <= 0.01, qPrintable(field("IC503_8")->text()));
        QCOMPARE(tones[0], CaptureTone::InRange);
    }
};

QTEST_MAIN(BenchMeterTest)
#include "bench_meter_test.moc"
