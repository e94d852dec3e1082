#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "meter/tone_shapes.h"
#include "pulse_server.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/window_with_board.h"
#include "tone_recording.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace harnvik;
using harnvik::meter::CaptureTone;
using toneRecording::Burst;
using toneRecording::Recording;

Q_DECLARE_METATYPE(std::optional<harnvik::meter::CaptureTone>)

namespace {

// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
// What waits on the meter through sigrok-cli or on the player: generous, as a loaded machine under
// the sanitizers is slow, and only a failure waits it out.
constexpr int patientMs = 60000;

} // namespace

class SoundTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseServer> server;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<FakeMeter> fakeMeter;
    std::unique_ptr<MainWindow> guide;
    meter::MeterController* controller = nullptr;

    meter::MeterWindow* meterWindow() const { return controller->meterWindow(); }
    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    QCheckBox* soundBox() const { return meterWindow()->findChild<QCheckBox*>(QStringLiteral("sound")); }
    QString meterSays(const char* label) const {
        return meterWindow()->findChild<QLabel*>(QLatin1StringView(label))->text();
    }

    // As a click does when the guide is the active window; offscreen, the meter window keeps the
    // activation it got when it opened.
    void selectPin(const char* name) {
        QApplication::setActiveWindow(guide.get());
        QTest::mouseClick(field(name), Qt::LeftButton);
        QTRY_VERIFY(guide->board().model().selected() != nullptr);
        QCOMPARE(field(name)->hasFocus(), true);
    }

    void openGuide() {
        fakeMeter = std::make_unique<FakeMeter>();
        guide = std::make_unique<testing::WindowWithBoard>();
        controller = new meter::MeterController(guide->asGuide(), guide->board());
        guide->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(guide.get()));
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->session().hasFreshReading(), firstReadingMs);
    }

    std::optional<IsolatedSettings> settings; // the rows share it

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
        settings.emplace(); // "Sound" as a first start finds it
    }

    // The rows share the guide, the meter and the recording: connecting costs more than a row.
    void cleanupTestCase() {
        recording.reset();
        guide.reset();
        fakeMeter.reset();
        server.reset();
    }

    // Through the real meter window with the real sigrok-cli: the tone the null sink plays after F2
    // is recognised by its frequency and its number of bursts.
    void eachCaptureSoundsItsTone_data() {
        QTest::addColumn<QByteArray>("meterValue");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<std::optional<CaptureTone>>("tone");
        QTest::newRow("in range") << QByteArray("+3.60120000E+00") << true
                                  << std::optional(CaptureTone::InRange);
        QTest::newRow("out of range")
            << QByteArray("+5.12000000E-01") << true << std::optional(CaptureTone::OutOfRange);
        QTest::newRow("overload: refused")
            << QByteArray("+9.9E37") << true << std::optional(CaptureTone::Refused);
        QTest::newRow("Sound off") << QByteArray("+3.60120000E+00") << false << std::optional<CaptureTone>();
    }

    void eachCaptureSoundsItsTone() {
        QFETCH(QByteArray, meterValue);
        QFETCH(bool, sound);
        QFETCH(std::optional<CaptureTone>, tone);
        if (!server) {
            server = std::make_unique<PulseServer>();
            QVERIFY2(server->running(), "pulseaudio did not start");
        }
        if (!guide)
            openGuide();
        const bool firstRow = !recording;
        // Before the meter is looked at: pactl's answers hold this thread up for a while.
        if (!recording) {
            recording = std::make_unique<Recording>();
            QTRY_VERIFY_WITH_TIMEOUT(Recording::listening(), patientMs);
        }
        fakeMeter->value = meterValue;
        const bool overload = meterValue == "+9.9E37";
        const auto showsValue = [&] {
            const auto& latest = meterWindow()->session().latest();
            if (!latest || latest->overload != overload)
                return false;
            return overload ||
                   QByteArray::fromStdString(latest->voltsText).toDouble() == meterValue.toDouble();
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsValue() && meterWindow()->session().hasFreshReading(), firstReadingMs);
        if (firstRow)
            QVERIFY2(soundBox()->isChecked(), "Sound is on unless turned off");
        soundBox()->setChecked(sound);
        QCOMPARE(Settings::sound(), sound);
        selectPin("IC503_7");
        // A capture takes a steady reading made after the key: with the value steady already, the
        // second reading after the key, and the simulated 34405A is one that answers with its latest
        // value, so it waits 400 ms first: well before the silence that would tell there is no tone.
        if (!overload)
            QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), patientMs);

        const std::size_t pressedAt = recording->samples().size();
        QTest::keyClick(guide.get(), Qt::Key_F2);
        if (!tone) {
            QTRY_COMPARE(meterSays("message"), QStringLiteral("3.6012 V entered for IC503 pin 7."));
            // Long enough after the capture for any tone to have come, by the clock and by what
            // the sink played: an idle null sink may mix ahead of time, or late.
            const std::size_t capturedAt = recording->samples().size();
            QElapsedTimer sinceCapture;
            sinceCapture.start();
            constexpr int listenMs = 600;
            QTRY_VERIFY(sinceCapture.elapsed() >= listenMs &&
                        recording->samples().size() - capturedAt >
                            static_cast<std::size_t>(toneRecording::sampleRate) * listenMs / 1000);
            QCOMPARE(toneRecording::burstsIn(recording->samples(), pressedAt).size(), 0U);
            soundBox()->setChecked(true);
            return;
        }
        // A refused capture may wait for the reading to settle first, up to 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(toneRecording::wholeToneHeard(recording->samples(), pressedAt), patientMs);
        const std::vector<Burst> bursts = toneRecording::burstsIn(recording->samples(), pressedAt);
        const meter::ToneShape& shape = meter::shapeOf(*tone);
        QCOMPARE(bursts.size(), static_cast<std::size_t>(shape.bursts));
        for (const Burst& burst : bursts) {
            QVERIFY2(qAbs(burst.frequencyHz() - shape.frequencyHz) < shape.frequencyHz * 0.03,
                     qPrintable(QStringLiteral("%1 Hz").arg(burst.frequencyHz())));
            // A loaded machine may starve the sound server for a moment and shorten a burst: the
            // length tells the tones apart only beside the frequency, so a quarter either way is allowed.
            QVERIFY2(qAbs(burst.lengthMs() - shape.burstMs) < shape.burstMs * 0.25,
                     qPrintable(QStringLiteral("%1 ms").arg(burst.lengthMs())));
        }
    }

    // With nowhere to play, captures go on as before and say what they say, and the meter window
    // says beside "Sound" that there is none. PULSE_SERVER names a socket that does not exist, so that
    // libpulse starts no server of its own either.
    void withoutSoundServerCapturesGoOnSilently() {
        recording.reset();
        guide.reset();
        server.reset();
        qputenv("PULSE_SERVER", "unix:/nonexistent/harnvik-no-sound");
        openGuide();
        soundBox()->setChecked(true); // the settings are shared with the other test, which turns it off
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("noSound"), QStringLiteral("No sound: no sound server answers."),
                                  patientMs);
        selectPin("IC503_7");
        // When the capture ends, which asks for its tone, it is already written and said: nothing of
        // it waits for the sound. (How long a capture takes is capture_bench's figure.)
        QStringList whenTheToneIsAsked;
        connect(meterWindow(), &meter::MeterWindow::captureEnded, this, [&] {
            whenTheToneIsAsked = {field("IC503_7")->text(), meterSays("message")};
        });
        QTest::keyClick(guide.get(), Qt::Key_F2);
        QTRY_COMPARE_WITH_TIMEOUT(field("IC503_7")->text(), QStringLiteral("3.6012"), patientMs);
        QCOMPARE(whenTheToneIsAsked, QStringList({QStringLiteral("3.6012"),
                                                  QStringLiteral("3.6012 V entered for IC503 pin 7.")}));
        QCOMPARE(meterSays("message"), QStringLiteral("3.6012 V entered for IC503 pin 7."));
        QCOMPARE(meterSays("noSound"), QStringLiteral("No sound: no sound server answers."));
    }
};

QTEST_MAIN(SoundTest)
#include "sound_test.moc"
