#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "meter/tone_shapes.h"
#include "pulse_server.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace harnvik;
using harnvik::meter::CaptureTone;

Q_DECLARE_METATYPE(std::optional<harnvik::meter::CaptureTone>)

namespace {

constexpr int firstReadingMs = 5000;
constexpr int sampleRate = meter::toneSampleRate;
// Louder than this is the tone: the null sink is otherwise perfectly silent.
constexpr int loudSample = 1000;
// Quieter than this for longer ends a burst: a sine's own zero crossings last a sample or two.
constexpr int burstGapSamples = sampleRate * 10 / 1000;

struct Burst {
    std::size_t first = 0;
    std::size_t last = 0; // the last loud sample
    int crossings = 0;
    double frequencyHz() const {
        // A sine crosses zero twice a period.
        return crossings * sampleRate / 2.0 / static_cast<double>(last - first);
    }
};

// The loud stretches of a recording, each with the zero crossings within it.
std::vector<Burst> burstsIn(const std::vector<std::int16_t>& samples) {
    std::vector<Burst> bursts;
    std::size_t quiet = burstGapSamples;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        if (std::abs(samples[index]) < loudSample) {
            ++quiet;
            continue;
        }
        if (quiet >= burstGapSamples)
            bursts.push_back({index, index, 0});
        Burst& burst = bursts.back();
        for (std::size_t from = burst.last; from < index; ++from)
            burst.crossings += (samples[from] < 0) != (samples[from + 1] < 0) ? 1 : 0;
        burst.last = index;
        quiet = 0;
    }
    return bursts;
}

// Whether a whole tone, or enough silence to tell there is none, has been heard after a capture.
bool heardEnough(const std::vector<std::int16_t>& samples, std::size_t since, int silenceMs) {
    const std::vector<Burst> bursts =
        burstsIn({samples.begin() + static_cast<std::ptrdiff_t>(since), samples.end()});
    const std::size_t heard = samples.size() - since;
    if (bursts.empty())
        return heard > static_cast<std::size_t>(sampleRate) * silenceMs / 1000;
    // The tone is over once it has been quiet for longer than the gap between two of its bursts.
    constexpr int longestGapMs =
        std::ranges::max_element(meter::toneShapes, {}, &meter::ToneShape::gapMs)->gapMs;
    return heard - bursts.back().last > static_cast<std::size_t>(sampleRate) * (longestGapMs + 30) / 1000;
}

} // namespace

// Outside the anonymous namespace: a member of the test, which has external linkage.
// What the null sink played, as parec hears it on its monitor: 16-bit mono at the tones' rate.
class Recording {
public:
    Recording() {
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=") + PulseServer::monitor(), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--latency-msec=10")});
    }
    ~Recording() {
        parec_.kill();
        parec_.waitForFinished(1000);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Once the server has parec's stream. An idle null sink mixes two seconds at a time; suspended
    // and resumed, it starts afresh at the pace parec asks for.
    static bool listening() {
        if (pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                .isEmpty())
            return false;
        const QString sink = PulseServer::monitor().section(QLatin1Char('.'), 0, 0);
        pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")});
        pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
        return true;
    }
    const std::vector<std::int16_t>& samples() {
        take();
        return samples_;
    }

private:
    static QByteArray pactl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(2000);
        return process.readAllStandardOutput().trimmed();
    }

    void take() {
        bytes_ += parec_.readAllStandardOutput();
        const qsizetype whole = bytes_.size() / 2;
        if (whole == 0)
            return;
        const std::size_t old = samples_.size();
        samples_.resize(old + static_cast<std::size_t>(whole));
        std::memcpy(samples_.data() + old, bytes_.constData(), static_cast<std::size_t>(whole) * 2);
        bytes_.remove(0, whole * 2);
    }

    QProcess parec_;
    QByteArray bytes_;
    std::vector<std::int16_t> samples_;
};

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
        QTRY_VERIFY(guide->selectedPoint() != nullptr);
        QCOMPARE(field(name)->hasFocus(), true);
    }

    void openGuide() {
        fakeMeter = std::make_unique<FakeMeter>();
        guide = std::make_unique<MainWindow>();
        controller = new meter::MeterController(*guide);
        guide->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(guide.get()));
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->session().hasFreshReading(), firstReadingMs);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // "Sound" is remembered in a test folder
        QSettings().remove(QStringLiteral("meter/sound"));
        prepareApplication();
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
        if (!recording)
            QVERIFY2(soundBox()->isChecked(), "Sound is on unless turned off");
        soundBox()->setChecked(sound);
        QCOMPARE(QSettings().value(QStringLiteral("meter/sound")).toBool(), sound);
        selectPin("IC503_7");
        // A capture takes a steady reading made after the key: with the value steady already, the
        // second reading after the key, and the simulated 34405A is one that answers with its latest
        // value, so it waits 400 ms first: well before the silence that would tell there is no tone.
        if (!overload)
            QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 3000);

        if (!recording) {
            recording = std::make_unique<Recording>();
            QTRY_VERIFY(Recording::listening());
        }
        const std::size_t pressedAt = recording->samples().size();
        QTest::keyClick(guide.get(), Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(heardEnough(recording->samples(), pressedAt, 1500), 4000);

        const std::vector<std::int16_t>& samples = recording->samples();
        const std::vector<Burst> bursts =
            burstsIn({samples.begin() + static_cast<std::ptrdiff_t>(pressedAt), samples.end()});
        if (!tone) {
            QCOMPARE(bursts.size(), 0U);
            soundBox()->setChecked(true);
            return;
        }
        const meter::ToneShape& shape = meter::shapeOf(*tone);
        QCOMPARE(bursts.size(), static_cast<std::size_t>(shape.bursts));
        for (const Burst& burst : bursts) {
            QVERIFY2(qAbs(burst.frequencyHz() - shape.frequencyHz) < shape.frequencyHz * 0.03,
                     qPrintable(QStringLiteral("%1 Hz").arg(burst.frequencyHz())));
            // A loaded machine may starve the sound server for a moment and shorten a burst: the
            // length tells the tones apart only beside the frequency, so a quarter either way is allowed.
            const double lengthMs = static_cast<double>(burst.last - burst.first) * 1000 / sampleRate;
            QVERIFY2(qAbs(lengthMs - shape.burstMs) < shape.burstMs * 0.25,
                     qPrintable(QStringLiteral("%1 ms").arg(lengthMs)));
        }
    }

    // With nowhere to play, captures go on as before and say what they say, and the meter window
    // says beside "Sound" that there is none. PULSE_SERVER names a socket that does not exist, so that
    // libpulse starts no server of its own either.
    void withoutSoundServerCapturesGoOnSilently() {
        if (server)
            QSKIP("a sound server was already used in this process");
        qputenv("PULSE_SERVER", "unix:/nonexistent/harnvik-no-sound");
        openGuide();
        soundBox()->setChecked(true); // the settings are shared with the other test, which turns it off
        QTRY_COMPARE(meterSays("noSound"), QStringLiteral("No sound: no sound server answers."));
        selectPin("IC503_7");
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(guide.get(), Qt::Key_F2);
        QTRY_COMPARE(field("IC503_7")->text(), QStringLiteral("3.6012"));
        QVERIFY2(timer.elapsed() < 1000, "a capture waited for the sound");
        QCOMPARE(meterSays("message"), QStringLiteral("3.6012 V entered for IC503 pin 7."));
        QCOMPARE(meterSays("noSound"), QStringLiteral("No sound: no sound server answers."));
    }
};

QTEST_MAIN(SoundTest)
#include "sound_test.moc"
