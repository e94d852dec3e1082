#include "core/fitted_label.h"
#include "core/text.h"
#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/capture_flow.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace harnvik;
using harnvik::meter::CaptureTone;
using ProbeStep = FakeMeter::ProbeStep;

namespace {

// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
// What a test waits for from the meter through sigrok-cli: a capture, a steady reading, a lift seen.
// Generous, as a loaded machine under the sanitizers is slow, and only a failure waits it out.
constexpr int patientMs = 60000;
constexpr double handheldNoise = 0.002; // a few counts of a 4½-digit meter
constexpr double floatingVolts = 0.3;   // a probe in the air picks up a few hundred mV
constexpr double floatingNoise = 0.25;

QString explained(meter::Refusal refusal) {
    return QString::fromUtf8(meter::explain(refusal).data(),
                             static_cast<qsizetype>(meter::explain(refusal).size()));
}

} // namespace

// Outside the anonymous namespace: the test class holds them, and a unity build compiles this file
// as if it were a header.

// One pin of a probing run: the probe lands, the value settles over settleMs and is held until the
// pin is captured, then the probe is lifted into 0 V or into floating noise.
struct Contact {
    const char* field;
    double volts;
    bool floatingLift;
    int settleMs = 300;
    double noise() const { return volts == 0 ? 0.0003 : handheldNoise; }
};

struct Capture {
    qint64 atMs;
    CaptureTone tone;
};

// A reading as it arrived, on the session's clock, which the steady rules read.
struct Arrival {
    qint64 atMs;
    double volts;
};

class CaptureFlowTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<FakeMeter> fakeMeter;
    std::vector<Capture> captures;
    std::vector<Arrival> arrivals; // from the connection on

    template <typename T> T* meterControl(const char* name) const {
        return meterWindow()->findChild<T*>(QLatin1StringView(name));
    }
    // The meter at 0 V, connected, its readings recorded with the script's clock.
    void connectToFakeMeter() {
        fakeMeter->value = "+0.00000000E+00";
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(meterWindow()->session().hasFreshReading(), firstReadingMs);
        connect(meterWindow(), &meter::MeterWindow::captureEnded, this, [this](CaptureTone tone) {
            captures.push_back({fakeMeter->scriptElapsedMs(), tone});
        });
        meter::MeterSession& session = meterWindow()->session();
        connect(&session, &meter::MeterSession::readingReceived, this, [this, &session] {
            if (session.latest() && !session.latest()->voltsText.empty())
                arrivals.push_back(
                    {session.nowMs(), QByteArray::fromStdString(session.latest()->voltsText).toDouble()});
        });
    }
    // How long, by their arrival, the readings since the first to arrive after `from` have all been
    // as `is` says up to the newest; -1 when the newest is not.
    template <typename Is> qint64 heldMs(std::size_t from, Is is) const {
        std::optional<qint64> since;
        for (std::size_t i = from; i < arrivals.size(); ++i) {
            if (!is(arrivals[i].volts))
                since.reset();
            else if (!since)
                since = arrivals[i].atMs;
        }
        return since ? arrivals.back().atMs - *since : -1;
    }
    qint64 readingsForMs(std::size_t from) const {
        return heldMs(from, [](double) { return true; });
    }
    // The probe lifted off a contact, as the readings show it: into 0 V, or into floating noise.
    void lift(const Contact& contact) {
        const std::size_t from = arrivals.size();
        fakeMeter->play({contact.floatingLift ? ProbeStep{0, floatingVolts, 0, floatingNoise}
                                              : ProbeStep{0, 0.0, 0, 0.0003}});
        const auto lifted = [&contact](double volts) {
            return contact.floatingLift ? std::abs(volts - contact.volts) > 0.02 : std::abs(volts) < 0.01;
        };
        // The flow sees the probe move after 0.3 s below 0.1 V; the lift lasts twice that.
        QTRY_VERIFY_WITH_TIMEOUT(heldMs(from, lifted) >= 600, patientMs);
    }
    void floatTheProbe() { fakeMeter->play({{0, floatingVolts, 0, floatingNoise}}); }

    std::optional<IsolatedSettings> settings; // of each test function alone

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings.emplace();
        fakeMeter = std::make_unique<FakeMeter>();
        QVERIFY(startProgram());
        captures.clear();
        arrivals.clear();
    }

    void cleanup() {
        program.reset();
        fakeMeter.reset();
        settings.reset();
    }

    // IC503 pins 7 and 8 (the same voltage, pin 8 out of range), then IC502's six pins, three of
    // them ground; the probe lifted into 0 V or floating noise between pins. Each contact is held
    // until it is captured, and each lift until the readings have shown it for 0.6 s: the run keeps
    // its order on a machine of any speed.
    void handsFreeCapturesEachPinOnceWithItsSettledValue() {
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton);
        connectToFakeMeter();
        meterControl<QCheckBox>("handsFree")->click();
        QVERIFY(Settings::handsFree());
        // Lifts between pins of the same voltage must read below 0.1 V for 0.3 s.
        const std::vector<Contact> run{
            {"IC503_7", 3.6, false},  {"IC503_8", 3.6, true},  {"IC502_1", 5.0, false},
            {"IC502_2", 0.0, true},   {"IC502_3", 5.0, false}, {"IC502_9", 0.0, false},
            {"IC502_12", 0.0, false}, {"IC502_18", 5.0, true},
        };
        ProbeStep liftedTo{0, 0.0, 0, 0.0003};
        for (std::size_t i = 0; i < run.size(); ++i) {
            const Contact& contact = run[i];
            fakeMeter->play({liftedTo, {0, contact.volts, contact.settleMs, contact.noise()}});
            // The technician presses F2 on each ground pin once it has settled.
            if (contact.volts == 0) {
                QTRY_VERIFY_WITH_TIMEOUT(fakeMeter->scriptElapsedMs() >= contact.settleMs + 50, patientMs);
                QCOMPARE(meterSays("handsFreeHint"), QStringLiteral("Ground pin: press F2"));
                QTest::keyClick(guide, Qt::Key_F2);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(captures.size() > i, contact.field, patientMs);
            // The technician points at IC502 pin 1 while the probe is in the air after IC503 pin 8.
            if (i == 1) {
                const std::size_t from = arrivals.size();
                fakeMeter->play({{0, floatingVolts, 0, floatingNoise}});
                QTRY_VERIFY_WITH_TIMEOUT(heldMs(from, [](double v) { return std::abs(v - 3.6) > 0.02; }) >= 0,
                                         patientMs);
                QTest::mouseMove(field("IC502_1"));
            }
            lift(contact);
            if (QTest::currentTestFailed())
                return;
            liftedTo = contact.floatingLift ? ProbeStep{0, floatingVolts, 0, floatingNoise}
                                            : ProbeStep{0, 0.0, 0, 0.0003};
        }

        QCOMPARE(captures.size(), run.size());
        for (std::size_t i = 0; i < run.size(); ++i) {
            const Contact& contact = run[i];
            // Not while settling, on the clock of the contact's landing: a ground pin reads as the air
            // after 0 V does, and is captured just after F2. The value read back below shows that no
            // lifted reading was captured.
            const int earliest = contact.settleMs + (contact.volts == 0 ? 50 : 400);
            QVERIFY2(captures[i].atMs >= earliest, qPrintable(QStringLiteral("%1 at %2 ms")
                                                                  .arg(QLatin1StringView(contact.field))
                                                                  .arg(captures[i].atMs)));
            bool number = false;
            const double written = field(contact.field)->text().toDouble(&number);
            QVERIFY2(number && std::abs(written - contact.volts) <= handheldNoise, contact.field);
            QCOMPARE(captures[i].tone, i == 1 ? CaptureTone::OutOfRange : CaptureTone::InRange);
        }
        QCOMPARE(field("IC521_1")->text(), QString());
        QCOMPARE(field("Q304_1")->text(), QString());
        // Red and green, as the guide paints them (a window in the background shades them a little).
        QTRY_VERIFY(isRed(faceOf(field("IC503_8"))));
        QVERIFY(isGreen(faceOf(field("IC503_7"))));
    }

    void theKeyPressedWhileSettlingWaitsForTheSettledValue() {
        QTest::mouseClick(field("IC506_8"), Qt::LeftButton);
        connectToFakeMeter();
        fakeMeter->play({{0, 0.0}, {200, 7.31, 500, handheldNoise}});
        // The key once the meter shows the probe settling.
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("settling"), patientMs);
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), QStringLiteral("Settling… hold the probe on the pin."));
        QTRY_VERIFY_WITH_TIMEOUT(!field("IC506_8")->text().isEmpty(), patientMs);
        QVERIFY(fakeMeter->scriptElapsedMs() >= 700 + 400);
        QVERIFY(std::abs(field("IC506_8")->text().toDouble() - 7.31) <= handheldNoise);
        QCOMPARE(captures.size(), 1U);
        QCOMPARE(captures[0].tone, CaptureTone::InRange);
        QTRY_COMPARE(meterSays("steadiness"), QStringLiteral("steady"));
    }

    // A capture by key takes the contact: hands-free, switched on after it with the probe still
    // there, does not fill the next pin with it.
    // Hands-free on and the meter steady at 3.6 V: clicking a pin takes nothing of what the probe
    // touched before; the pointer moving over that pin again changes nothing; a lift and a landing
    // fill it.
    void aPinChosenByHandWaitsForTheProbeToMove() {
        QTest::mouseClick(field("IC502_2"), Qt::LeftButton); // a ground pin: nothing by itself
        connectToFakeMeter();
        meterControl<QCheckBox>("handsFree")->click();
        fakeMeter->play({{0, 3.6, 0, handheldNoise}});
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), patientMs);
        QTest::mouseClick(field("IC503_1"), Qt::LeftButton);
        // A second of steady readings after the click, then the pointer moved over the pin and
        // 0.7 s more: long past a steady run, and nothing taken.
        std::size_t from = arrivals.size();
        QTRY_VERIFY_WITH_TIMEOUT(readingsForMs(from) >= 1000, patientMs);
        QTest::mouseMove(field("IC503_1"), QPoint(5, 5));
        QTest::mouseMove(field("IC503_1"), QPoint(20, 8));
        from = arrivals.size();
        QTRY_VERIFY_WITH_TIMEOUT(readingsForMs(from) >= 700, patientMs);
        QVERIFY(captures.empty());
        QCOMPARE(field("IC503_1")->text(), QString());
        lift({"IC503_1", 3.6, false});
        if (QTest::currentTestFailed())
            return;
        fakeMeter->play({{0, 3.6, 0, handheldNoise}});
        QTRY_VERIFY_WITH_TIMEOUT(!field("IC503_1")->text().isEmpty(), patientMs);
        QVERIFY(std::abs(field("IC503_1")->text().toDouble() - 3.6) <= handheldNoise);
        QVERIFY(fakeMeter->scriptElapsedMs() >= 400);
    }

    // Lines sigrok-cli wrote before the key, still in the pipe while the window was busy, are read
    // when the key is handled, before it is dated.
    void theKeyReadsWhatSigrokCliWroteBeforeIt() {
        const QTemporaryDir dir;
        const QString standIn = dir.filePath(QStringLiteral("sigrok-cli"));
        QFile script(standIn);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "case \"$*\" in\n"
                     "*--scan*) echo 'The following devices were found:'\n"
                     "          echo 'scpi-dmm - Stand-in 1.0 [S/N: 1] with 1 channel: P1' ;;\n"
                     "*) echoed=\"$(dirname \"$0\")/echoed\"; n=0\n"
                     "   while IFS= read -r line; do\n"
                     "     printf '%s\\n' \"$line\"; n=$((n+1)); echo $n > \"$echoed.new\"; mv "
                     "\"$echoed.new\" \"$echoed\"\n"
                     "   done ;;\n"
                     "esac\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const auto echoed = [&] {
            QFile count(dir.filePath(QStringLiteral("echoed")));
            return count.open(QIODevice::ReadOnly) ? count.readAll().trimmed().toInt() : 0;
        };

        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        controller->connectAtStart(QString()); // opens the window only
        meter::MeterSession& session = meterWindow()->session();
        session.setProgram(standIn);
        session.connectTo(QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/1"));
        const auto acquisition = [&] {
            for (QProcess* process : session.findChildren<QProcess*>())
                if (process->state() == QProcess::Running &&
                    process->arguments().contains(QStringLiteral("--continuous")))
                    return process;
            return static_cast<QProcess*>(nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT(acquisition() != nullptr, firstReadingMs);
        int written = 0;
        for (; written < 10; ++written) {
            acquisition()->write("P1: 3.600 V DC\n");
            QTest::qWait(50);
        }
        QTRY_COMPARE_WITH_TIMEOUT(session.readingCount(), std::uint64_t{10}, firstReadingMs);

        // Three lines echoed into the pipe with no event handled since; then the key.
        for (int line = 0; line < 3; ++line)
            acquisition()->write("P1: 0.512 V DC\n");
        QVERIFY(acquisition()->waitForBytesWritten(1000));
        QElapsedTimer waited;
        waited.start();
        while (echoed() < written + 3 && waited.elapsed() < 5000)
            QThread::msleep(5);
        QCOMPARE(echoed(), written + 3);
        QCOMPARE(session.readingCount(), std::uint64_t{10});
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(session.readingCount(), std::uint64_t{13});
        QVERIFY(meterWindow()->captureFlow().isWaiting());
    }

    void aCaptureByKeyEndsTheContactForHandsFree() {
        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        connectToFakeMeter();
        fakeMeter->play({{0, 3.6, 0, handheldNoise}});
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(!field("IC506_1")->text().isEmpty(), patientMs);
        meterControl<QCheckBox>("handsFree")->click();
        const std::size_t from = arrivals.size();
        QTRY_VERIFY_WITH_TIMEOUT(readingsForMs(from) >= 800, patientMs); // long past a steady run
        QCOMPARE(captures.size(), 1U);
        QCOMPARE(field("IC506_2")->text(), QString());
    }

    // The line of the selected pin takes the verdict's colour only once the reading is steady on that
    // pin: neutral while the probe floats in the air, settles, or still rests on the last pin after
    // another was chosen; then green in range, red out of it.
    void theTargetIsNeutralUntilTheReadingIsSteadyOnThePin() {
        struct Seen {
            qint64 atMs; // on the script's clock, as the reading arrived
            QString target;
            QColor colour;
        };
        std::vector<Seen> seen;
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton); // between 2.8 V and 4.3 V
        connectToFakeMeter();
        auto* target = meterControl<FittedLabel>("target");
        const auto colour = [target] { return target->grab().toImage().pixelColor(1, 1); };
        // After the window's own handling of each reading, which paints the line.
        connect(&meterWindow()->session(), &meter::MeterSession::readingReceived, this, [&] {
            seen.push_back({fakeMeter->scriptElapsedMs(), target->fullText(), colour()});
        });
        const auto neutralWhile = [&](const char* pin, qint64 fromMs, qint64 toMs) {
            int judged = 0;
            for (const Seen& sample : seen) {
                if (sample.atMs < fromMs || sample.atMs > toMs || !sample.target.startsWith(latin1(pin)))
                    continue;
                ++judged;
                QVERIFY2(!isRed(sample.colour) && !isGreen(sample.colour),
                         qPrintable(QStringLiteral("%1 at %2 ms: %3")
                                        .arg(sample.target)
                                        .arg(sample.atMs)
                                        .arg(sample.colour.name())));
            }
            QVERIFY2(judged >= 3, pin); // the meter reads every 50 to 100 ms
        };

        // In the air, then settling onto the pin over 0.8 s, then steady at 3.6 V.
        fakeMeter->play({{0, floatingVolts, 0, floatingNoise}, {1000, 3.6, 800, handheldNoise}});
        QTRY_VERIFY_WITH_TIMEOUT(isGreen(colour()) && fakeMeter->scriptElapsedMs() > 1800, patientMs);
        neutralWhile("IC503 pin 7", 100, 1800);
        if (QTest::currentTestFailed())
            return;

        // IC503 pin 8 (between 6.8 V and 8.6 V) pointed at with the probe still on pin 7; lifted into the
        // air 0.3 s later, then settling at 9.5 V.
        seen.clear();
        fakeMeter->play({{0, 3.6, 0, handheldNoise},
                         {300, floatingVolts, 0, floatingNoise},
                         {1100, 9.5, 500, handheldNoise}});
        QTest::mouseMove(field("IC503_8"));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(colour()) && fakeMeter->scriptElapsedMs() > 1600, patientMs);
        QVERIFY2(meterSays("target").startsWith(QStringLiteral("IC503 pin 8")),
                 qPrintable(meterSays("target")));
        neutralWhile("IC503 pin 8", 0, 1600);
    }

    // The key again starts the wait over; after 3 s of a floating probe it gives up.
    void aReadingThatNeverSettlesIsNotEntered() {
        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        connectToFakeMeter();
        floatTheProbe();
        QTest::keyClick(guide, Qt::Key_F2);
        QTest::qWait(1500);
        QVERIFY(captures.empty());
        const qint64 secondKeyAtMs = fakeMeter->scriptElapsedMs();
        QTest::keyClick(meterWindow(), Qt::Key_F2);
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("message"), explained(meter::Refusal::NotSettled), patientMs);
        // The one wait that ended, 3 s after the second key: the first ended with it, unsaid.
        QCOMPARE(captures.size(), 1U);
        QVERIFY2(captures[0].atMs - secondKeyAtMs >= 3000,
                 qPrintable(QStringLiteral("%1 ms").arg(captures[0].atMs - secondKeyAtMs)));
        QCOMPARE(field("IC506_1")->text(), QString());
        QCOMPARE(captures[0].tone, CaptureTone::Refused);
    }

    void aWaitingCaptureIsCancelled_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc in the guide") << QStringLiteral("esc guide");
        QTest::newRow("Esc in the meter window") << QStringLiteral("esc meter");
        QTest::newRow("another pin") << QStringLiteral("pin");
        QTest::newRow("typing") << QStringLiteral("type");
    }

    void aWaitingCaptureIsCancelled() {
        QFETCH(QString, how);
        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        connectToFakeMeter();
        floatTheProbe();
        QTest::keyClick(guide, Qt::Key_F2);
        meter::CaptureFlow& flow = meterWindow()->captureFlow();
        QVERIFY(flow.isWaiting());
        if (how == QStringLiteral("esc guide"))
            QTest::keyClick(guide, Qt::Key_Escape);
        else if (how == QStringLiteral("esc meter"))
            QTest::keyClick(meterWindow(), Qt::Key_Escape);
        else if (how == QStringLiteral("pin"))
            QTest::mouseMove(field("IC506_2"));
        else
            QTest::keyClicks(field("IC506_1"), "3");
        QVERIFY(!flow.isWaiting());
        QCOMPARE(meterSays("message"), QStringLiteral("Capture cancelled: nothing was entered."));
        const std::size_t from = arrivals.size();
        fakeMeter->play({{0, 3.6}});
        QTRY_VERIFY_WITH_TIMEOUT(heldMs(from, [](double v) { return std::abs(v - 3.6) < 0.01; }) >= 700,
                                 patientMs);
        QCOMPARE(field("IC506_2")->text(), QString());
        QVERIFY(captures.empty());
    }

    void theCaptureKeyIsTheTechniciansChoice_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("problem"); // a word of the refusal; empty when taken
        QTest::newRow("a letter") << QKeySequence(Qt::Key_A) << QStringLiteral("types into a field");
        QTest::newRow("a capital") << QKeySequence(Qt::SHIFT | Qt::Key_A)
                                   << QStringLiteral("types into a field");
        QTest::newRow("a digit") << QKeySequence(Qt::Key_5) << QStringLiteral("types into a field");
        QTest::newRow("Space") << QKeySequence(Qt::Key_Space) << QStringLiteral("edits the text");
        QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace) << QStringLiteral("edits the text");
        QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << QStringLiteral("edits the text");
        QTest::newRow("Enter") << QKeySequence(Qt::Key_Return) << QStringLiteral("edits the text");
        QTest::newRow("an arrow") << QKeySequence(Qt::Key_Left) << QStringLiteral("edits the text");
        QTest::newRow("Tab") << QKeySequence(Qt::Key_Tab) << QStringLiteral("moves between fields");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape) << QStringLiteral("cancels a waiting capture");
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << QStringLiteral("already a shortcut");
        QTest::newRow("Ctrl+M") << QKeySequence(Qt::CTRL | Qt::Key_M) << QStringLiteral("already a shortcut");
        QTest::newRow("Ctrl+Z") << QKeySequence(Qt::CTRL | Qt::Key_Z) << QStringLiteral("already a shortcut");
        QTest::newRow("a pedal's F9") << QKeySequence(Qt::Key_F9) << QString();
        QTest::newRow("Ctrl+Alt+C") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C) << QString();
    }

    void theCaptureKeyIsTheTechniciansChoice() {
        QFETCH(QKeySequence, key);
        QFETCH(QString, problem);
        QTest::mouseClick(field("IC506_2"), Qt::LeftButton);
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        auto* edit = meterControl<QKeySequenceEdit>("captureKey");
        QCOMPARE(edit->keySequence(), QKeySequence(Qt::Key_F2));
        edit->setFocus();
        QTest::keyClick(edit, key[0].key(), key[0].keyboardModifiers());
        if (!problem.isEmpty()) {
            QVERIFY2(meterSays("captureKeyProblem").contains(problem),
                     qPrintable(meterSays("captureKeyProblem")));
            QCOMPARE(edit->keySequence(), QKeySequence(Qt::Key_F2));
            return;
        }
        QCOMPARE(meterSays("captureKeyProblem"), QString());
        QCOMPARE(edit->keySequence(), key);
        QCOMPARE(meterControl<QPushButton>("capture")->text(),
                 QStringLiteral("Capture (%1)").arg(key.toString(QKeySequence::NativeText)));

        // The new key captures from the guide; F2 no longer does. Remembered for the next start.
        QTest::keyClick(guide, key[0].key(), key[0].keyboardModifiers());
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoMeter));
        meterControl<FittedLabel>("message")->setFullText({});
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), QString());
        program = std::make_unique<Program>();
        guide = &program->guide();
        QCOMPARE(guide->findChild<QAction*>(QStringLiteral("captureAction"))->shortcut(), key);
    }
};

QTEST_MAIN(CaptureFlowTest)
#include "capture_flow_test.moc"
