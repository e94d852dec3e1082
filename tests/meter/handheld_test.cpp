#include "core/board.h"
#include "guide/board_model.h"
#include "guide/known_good.h"
#include "guide/measurement_table.h"
#include "handheld_meter.h"
#include "meter/capture.h"
#include "meter/capture_flow.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "tests/support/beside_test_binary.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "ut61e_lines.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using namespace harnvik;
using harnvik::meter::CaptureTone;
using HandheldStep = handheld::Meter::Step;
using es51922::Switches;

namespace {

// The scan waits for a packet, and so does sigrok-cli's own scan before the acquisition.
// sigrok-cli started and its first reading: a second or two, far more on a loaded machine under the
// sanitizers. Generous, as only a failure waits it out.
constexpr int firstReadingMs = 60000;
constexpr double handheldNoise = 0.002; // a few counts of the 22 V range

QString explainedRefusal(meter::Refusal refusal) {
    return QString::fromUtf8(meter::explain(refusal).data(),
                             static_cast<qsizetype>(meter::explain(refusal).size()));
}

} // namespace

// Outside the anonymous namespace: the test class holds them, and a unity build compiles this file
// as if it were a header.
struct HandheldCapture {
    qint64 atMs; // on the meter's script clock
    CaptureTone tone;
};

// A pin of a probing run: the probe lands at atMs, settles over settleMs, is held until liftMs, then
// lifted into 0 V.
struct HandheldContact {
    const char* field;
    double volts;
    int atMs;
    int settleMs = 300;
    int holdMs = 2600;
    int liftMs() const { return atMs + settleMs + holdMs; }
};

class HandheldTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<handheld::Meter> handheldMeter;
    std::vector<HandheldCapture> captures;

    meter::MeterSession& session() const { return meterWindow()->session(); }
    double valueIn(const char* name) const {
        bool number = false;
        const double value = field(name)->text().toDouble(&number);
        return number ? value : std::nan("");
    }

    // The meter window opened, sigrok-cli run through the wrapper that preloads the pty shim, the
    // handheld connected and its readings recorded with its script's clock.
    void connectToHandheld() {
        controller->connectAtStart(QString());
        session().setProgram(besideTestBinary(SIGROK_ON_PTY));
        controller->connectAtStart(QString::fromStdString(handheldMeter->device()));
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
        connect(meterWindow(), &meter::MeterWindow::captureEnded, this, [this](CaptureTone tone) {
            captures.push_back({handheldMeter->scriptElapsedMs(), tone});
        });
    }

    static const MeasurementPoint& pointNamed(const char* name) { return *pointByField(name); }
    static const MeasurementPoint& pointAfter(const char* name) {
        return measurementPoints[pointNamed(name).index() + 1];
    }
    const PinEntry& entryOf(const char* name) const { return guide->board().model().entry(pointNamed(name)); }
    QString unpoweredIn(const char* name, ReadingKind kind) const {
        return QString::fromStdU16String(entryOf(name).unpowered(kind)->text);
    }
    void turnOnHandsFree() const {
        meterWindow()->findChild<QCheckBox*>(QStringLiteral("handsFree"))->click();
    }

    std::optional<IsolatedSettings> settings; // of each test function alone

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings.emplace();
        handheldMeter = std::make_unique<handheld::Meter>();
        QVERIFY2(!handheldMeter->port().empty(), "no pseudo-terminal");
        QVERIFY(startProgram());
        captures.clear();
    }

    void cleanup() {
        program.reset();
        handheldMeter.reset();
        settings.reset();
    }

    // The real driver prints the parser table's line for each of the meter's switches: one
    // sigrok-cli and one meter per row, all at once.
    void printsTheLinesOfTheParsersTable() {
        std::vector<std::unique_ptr<handheld::Meter>> meters;
        std::vector<std::unique_ptr<QProcess>> sigroks;
        for (const ut61e::PrintedLine& row : ut61e::printedLines) {
            meters.push_back(std::make_unique<handheld::Meter>());
            meters.back()->play({{0, row.value, 0, 0, row.switches}});
            sigroks.push_back(std::make_unique<QProcess>());
            sigroks.back()->start(besideTestBinary(SIGROK_ON_PTY),
                                  {QStringLiteral("-d"), QString::fromStdString(meters.back()->device()),
                                   QStringLiteral("--samples"), QStringLiteral("1"), QStringLiteral("-O"),
                                   QStringLiteral("analog")});
        }
        for (std::size_t i = 0; i < sigroks.size(); ++i) {
            QProcess& sigrok = *sigroks[i];
            QVERIFY2(sigrok.waitForFinished(10000), ut61e::printedLines[i].name);
            QCOMPARE(QString::fromUtf8(sigrok.readAllStandardOutput()),
                     QString::fromUtf8(ut61e::printedLines[i].line) + QLatin1Char('\n'));
        }
    }

    // The shim in programs of their own (stty and readlink), with and without it: a pty slave keeps
    // 7 data bits with parity and has its entry under /sys/class/tty; anything else is left alone.
    void theShimActsOnPtySlavesAlone() {
        const QString pty = QString::fromStdString(handheldMeter->port());
        const QString number = pty.section(QLatin1Char('/'), -1);
        struct Case {
            const char* name;
            QStringList command;
            bool plainSucceeds;
            bool shimSucceeds;
            QString shimPrints;
        };
        const QString sysfs = QStringLiteral("/sys/class/tty/pts/");
        const std::vector<Case> cases{
            {"7 data bits and odd parity read back",
             {QStringLiteral("stty"), QStringLiteral("-F"), pty, QStringLiteral("19200"),
              QStringLiteral("cs7"), QStringLiteral("parenb"), QStringLiteral("parodd")},
             false,
             true,
             {}},
            {"the pty's entry under /sys/class/tty",
             {QStringLiteral("readlink"), sysfs + number},
             false,
             true,
             QStringLiteral("../../devices/virtual/tty/pts%1\n").arg(number)},
            {"a pty that does not exist",
             {QStringLiteral("readlink"), sysfs + QString::number(number.toInt() + 4096)},
             false,
             false,
             {}},
            {"not a terminal",
             {QStringLiteral("stty"), QStringLiteral("-F"), QStringLiteral("/dev/null")},
             false,
             false,
             {}},
        };
        for (const Case& c : cases) {
            for (const bool shimmed : {false, true}) {
                QProcess process;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                if (shimmed)
                    environment.insert(QStringLiteral("LD_PRELOAD"), besideTestBinary(PTY_SERIAL_SHIM));
                process.setProcessEnvironment(environment);
                process.start(c.command.front(), c.command.mid(1));
                QVERIFY2(process.waitForFinished(5000), c.name);
                const bool succeeded =
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
                QVERIFY2(succeeded == (shimmed ? c.shimSucceeds : c.plainSucceeds),
                         qPrintable(QStringLiteral("%1, %2: %3")
                                        .arg(QLatin1StringView(c.name),
                                             shimmed ? QStringLiteral("shim") : QStringLiteral("plain"),
                                             QString::fromUtf8(process.readAllStandardError()))));
                if (shimmed && !c.shimPrints.isEmpty())
                    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), c.shimPrints);
            }
        }
    }

    // The probe moves from a 3.6 V pin to the selected pin at 7.31 V 50 ms before F2, and F2 comes at
    // a given time after the meter's last packet. The packet after the key was measured, wholly or
    // in part, on the old pin: what is entered is the new pin's value, never the old one's.
    void theOldPinIsNeverCaptured_data() {
        QTest::addColumn<int>("phaseMs");
        for (const int phase : {10, 130, 250, 370, 490})
            QTest::addRow("%dms", phase) << phase;
    }

    void theOldPinIsNeverCaptured() {
        QFETCH(int, phaseMs);
        QTest::mouseClick(field("IC503_8"), Qt::LeftButton);
        handheldMeter->play({{0, 3.6, 0, handheldNoise}});
        connectToHandheld();
        QCOMPARE(meterSays("model"), QStringLiteral("Meter: UNI-T UT61E (UT-D02 cable)"));
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("steadiness"), QStringLiteral("steady"), 5000);

        const int period = handheldMeter->periodMs();
        const qint64 packet = (handheldMeter->scriptElapsedMs() + 200) / period + 1;
        const qint64 keyAt = packet * period + phaseMs;
        handheldMeter->append({{static_cast<int>(keyAt) - 50, 7.31, 0, handheldNoise}});
        qint64 pressedAt = -1;
        QTimer key; // ends with the test, whatever happens
        key.setSingleShot(true);
        key.setTimerType(Qt::PreciseTimer);
        connect(&key, &QTimer::timeout, this, [&] {
            pressedAt = handheldMeter->scriptElapsedMs();
            QTest::keyClick(guide, Qt::Key_F2);
        });
        key.start(static_cast<int>(keyAt - handheldMeter->scriptElapsedMs()));
        QTRY_VERIFY_WITH_TIMEOUT(pressedAt >= 0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(captures.size(), 1U, 5000);
        const QString written = field("IC503_8")->text();
        QVERIFY2(std::abs(valueIn("IC503_8") - 7.31) <= 0.01,
                 qPrintable(QStringLiteral("%1 entered for F2 %2 ms after a packet")
                                .arg(written)
                                .arg(pressedAt - packet * period)));
        QCOMPARE(captures[0].tone, CaptureTone::InRange);
        QTRY_VERIFY(isGreen(faceOf(field("IC503_8"))));
    }

    // Each switch that makes the display something else than a reading of the probe now, of one of
    // the guide's kinds: F2 says why, and nothing is entered.
    void everyRefusedSwitchIsSaid() {
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton);
        connectToHandheld();
        int refused = 0;
        std::vector<meter::Refusal> said;
        for (const ut61e::PrintedLine& row : ut61e::printedLines) {
            const QString name = QString::fromUtf8(row.name);
            if (*row.byMode != '\0' || name.startsWith(QStringLiteral("negative overload")) ||
                std::ranges::count(said, *row.refusal) > 0)
                continue;
            said.push_back(*row.refusal);
            handheldMeter->play({{0, row.value, 0, 0, row.switches}});
            QTRY_VERIFY2_WITH_TIMEOUT(meter::captureByMode(session().latest(), true).refusal == row.refusal,
                                      row.name, 3000);
            QTest::keyClick(guide, Qt::Key_F2);
            QVERIFY2(meterSays("message") == explainedRefusal(*row.refusal), row.name);
            QCOMPARE(field("IC503_7")->text(), QString());
            QVERIFY(entryOf("IC503_7").diode.text.empty() && entryOf("IC503_7").resistance.text.empty());
            ++refused;
        }
        QCOMPARE(refused, 6); // HOLD, MAX, MIN, REL, overload in DC volts, AC
        QCOMPARE(captures.size(), 6U);
        for (const HandheldCapture& capture : captures)
            QCOMPARE(capture.tone, CaptureTone::Refused);
    }

    // F2 in each of the meter's modes fills the reading of its kind, which the meter window names
    // before the key: diode and resistance beside the field, which only ever takes DC volts. Each
    // capture moves on to the next pin, and sounds its comparison with the known-good boards.
    void eachModeFillsTheReadingOfItsKind() {
        using es51922::Function;
        struct ModeCase {
            const char* pin;
            double value;
            Function function;
            ReadingKind kind;
            QString target;
            QString text;
            QString said;
            CaptureTone tone;
        };
        const ModeCase cases[] = {
            {"IC503_7", 0.512, Function::Diode, ReadingKind::Diode,
             QStringLiteral("diode \u2192 IC503 pin 7"), QStringLiteral("0.512"),
             QStringLiteral("Diode 0.512 V entered for IC503 pin 7."), CaptureTone::OutOfRange},
            {"IC503_8", 1200, Function::Ohms, ReadingKind::Resistance,
             QStringLiteral("resistance \u2192 IC503 pin 8"), QStringLiteral("1200"),
             QStringLiteral("Resistance 1200 \u2126 entered for IC503 pin 8."), CaptureTone::InRange},
            {"IC521_1", 3.6, Function::DcVolts, ReadingKind::DcVolts,
             QStringLiteral("IC521 pin 1, expected between"), QStringLiteral("3.6"),
             QStringLiteral("3.6 V entered for IC521 pin 1."), CaptureTone::InRange},
        };
        // A known-good board that tells the diode reading apart from its own, and agrees with the
        // resistance: the tone says so.
        KnownGoodBoard good;
        good.reference = u"SN 12";
        good.text(pointNamed("IC503_7"), ReadingKind::Diode) = u"0.6";
        good.text(pointNamed("IC503_8"), ReadingKind::Resistance) = u"1.2k";
        guide->board().setKnownGood(KnownGoodSet(std::span(&good, 1)), {u"SN 12.csv"});
        QTest::mouseClick(field(cases[0].pin), Qt::LeftButton);
        handheldMeter->play({{0, cases[0].value, 0, 0, {.function = cases[0].function}}});
        connectToHandheld();
        for (const ModeCase& c : cases) {
            QCOMPARE(guide->board().model().selected(), &pointNamed(c.pin));
            handheldMeter->play({{0, c.value, 0, 0, {.function = c.function}}});
            QTRY_VERIFY2_WITH_TIMEOUT(meterSays("target").startsWith(c.target), c.pin, 3000);
            const std::size_t before = captures.size();
            QTest::keyClick(guide, Qt::Key_F2);
            QTRY_COMPARE_WITH_TIMEOUT(captures.size(), before + 1, 5000);
            QCOMPARE(captures.back().tone, c.tone);
            QCOMPARE(meterSays("message"), c.said);
            for (const ReadingKind kind : {ReadingKind::Diode, ReadingKind::Resistance})
                QCOMPARE(unpoweredIn(c.pin, kind), kind == c.kind ? c.text : QString());
            QCOMPARE(field(c.pin)->text(), c.kind == ReadingKind::DcVolts ? c.text : QString());
            QCOMPARE(guide->board().model().selected(), &pointAfter(c.pin));
        }
        QCOMPARE(entryOf("IC503_8").resistance.meter, std::string("UNI-T UT61E (UT-D02 cable)"));
    }

    // A reading that a capture refuses is no measurement of the pin now, though it names a kind: the
    // meter window compares it with no known-good board. Each comes after the same reading without
    // the switch, which the window does compare.
    void aRefusedReadingIsNeverCompared() {
        using es51922::Function;
        using enum meter::Refusal;
        struct RefusedCase {
            const char* name;
            double value;
            Switches switches;
            meter::Refusal refusal;
            QString target;
        };
        const QString diodeTarget = QStringLiteral("diode \u2192 IC503 pin 7");
        const QString resistanceTarget = QStringLiteral("resistance \u2192 IC503 pin 7");
        const RefusedCase cases[] = {
            {"a held diode reading", 0.512, {.function = Function::Diode, .hold = true}, Held, diodeTarget},
            {"a resistance's maximum",
             1200,
             {.function = Function::Ohms, .max = true},
             Maximum,
             resistanceTarget},
            {"a diode reading's minimum",
             0.512,
             {.function = Function::Diode, .min = true},
             Minimum,
             diodeTarget},
            {"a relative resistance",
             1200,
             {.function = Function::Ohms, .rel = true},
             Relative,
             resistanceTarget},
            {"a negative diode reading", -0.512, {.function = Function::Diode}, Negative, diodeTarget},
            {"a negative resistance", -1200, {.function = Function::Ohms}, Negative, resistanceTarget},
        };
        KnownGoodBoard good;
        good.reference = u"SN 12";
        good.text(pointNamed("IC503_7"), ReadingKind::Diode) = u"0.6";
        good.text(pointNamed("IC503_7"), ReadingKind::Resistance) = u"1.2k";
        guide->board().setKnownGood(KnownGoodSet(std::span(&good, 1)), {u"SN 12.csv"});
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton);
        handheldMeter->play({{0, 0.512, 0, 0, {.function = Function::Diode}}});
        connectToHandheld();
        // The reading shown is the latest one: the target's line was written for it too.
        const auto shows = [this](const std::optional<meter::Refusal>& refusal) {
            const std::optional<meter::MeterLine>& latest = session().latest();
            return latest && meter::captureByMode(latest, true).refusal == refusal &&
                   meterSays("reading") == QString::fromStdString(latest->display);
        };
        for (const RefusedCase& c : cases) {
            handheldMeter->play({{0, std::abs(c.value), 0, 0, {.function = c.switches.function}}});
            QTRY_VERIFY2_WITH_TIMEOUT(shows(std::nullopt) &&
                                          meterSays("target").startsWith(c.target + QStringLiteral("; ")),
                                      c.name, 3000);
            handheldMeter->play({{0, c.value, 0, 0, c.switches}});
            QTRY_VERIFY2_WITH_TIMEOUT(shows(c.refusal), c.name, 3000);
            QVERIFY2(meterSays("target") == c.target,
                     qPrintable(QLatin1StringView(c.name) + QStringLiteral(": ") + meterSays("target")));
        }
    }

    // In diode and resistance modes OL is a probe in the air: hands-free never captures it, however
    // long it lasts, and it lifts the probe from the last contact; the key captures it. A short on
    // a ground pin, or on any pin, is what these modes look for: hands-free takes it.
    void openLeadsAreCapturedByTheKeyAlone() {
        const Switches diode{.function = es51922::Function::Diode};
        const Switches ohms{.function = es51922::Function::Ohms};
        QTest::mouseClick(field("IC503_4"), Qt::LeftButton);
        handheldMeter->play({{0, ut61e::overload, 0, 0, diode}});
        connectToHandheld();
        turnOnHandsFree();
        QCOMPARE(meterSays("handsFreeHint"), QString());
        // In the air, on a short, in the air, on a short again: the lift between them makes the
        // second short another pin's, though it reads the same.
        const int landAt = static_cast<int>(handheldMeter->scriptElapsedMs()) + 1500;
        const int againAt = landAt + 4500;
        handheldMeter->append({{landAt, 0.0, 0, 0, diode},
                               {landAt + 2500, ut61e::overload, 0, 0, diode},
                               {againAt, 0.0, 0, 0, diode},
                               {againAt + 2500, ut61e::overload, 0, 0, diode}});
        QTRY_VERIFY_WITH_TIMEOUT(handheldMeter->scriptElapsedMs() >= againAt + 4000, 15000);
        QCOMPARE(captures.size(), 2U);
        // Each capture ends after its short began and before the next one: a loaded machine may end it
        // in the lift that follows, after the meter's and the pipe's latency, but no lift is captured
        // hands-free, and the pins below read the shorts' value.
        QVERIFY2(captures[0].atMs >= landAt && captures[0].atMs < againAt,
                 qPrintable(QStringLiteral("%1 ms after the first short").arg(captures[0].atMs - landAt)));
        QVERIFY2(captures[1].atMs >= againAt,
                 qPrintable(QStringLiteral("%1 ms after the second short").arg(captures[1].atMs - againAt)));
        QCOMPARE(unpoweredIn("IC503_4", ReadingKind::Diode), QStringLiteral("0"));
        QCOMPARE(unpoweredIn("IC503_5", ReadingKind::Diode), QStringLiteral("0"));
        QCOMPARE(guide->board().model().selected(), &pointNamed("IC503_6"));
        QCOMPARE(unpoweredIn("IC503_6", ReadingKind::Diode), QString());

        // The switch turned to Ω with the probe still in the air.
        handheldMeter->append(
            {{static_cast<int>(handheldMeter->scriptElapsedMs()), ut61e::overload, 0, 0, ohms}});
        QTRY_COMPARE_WITH_TIMEOUT(meterSays("target"), QStringLiteral("resistance \u2192 IC503 pin 6"), 3000);
        QTest::qWait(1500);
        QCOMPARE(captures.size(), 2U);
        QTest::keyClick(guide, Qt::Key_F2);
        QTRY_COMPARE_WITH_TIMEOUT(captures.size(), 3U, 5000);
        QCOMPARE(unpoweredIn("IC503_6", ReadingKind::Resistance), QStringLiteral("OL"));
        QCOMPARE(meterSays("message"), QStringLiteral("Resistance OL entered for IC503 pin 6."));
        QCOMPARE(unpoweredIn("IC503_6", ReadingKind::Diode), QString());
        QCOMPARE(field("IC503_6")->text(), QString());
    }

    // The probe lands on a rail whose capacitors the meter charges: the reading climbs for seconds,
    // by less between two readings than a steady run allows. Hands-free takes it only once it has
    // stopped climbing, within the steady tolerance of where it ends. Taken after a second of
    // agreeing readings alone, it would lie half as far again below.
    void aChargingCurveIsNeverCapturedMidClimb_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("tolerance"); // the steady tolerance at the final value
        QTest::addRow("diode") << int(es51922::Function::Diode) << 0.570 << 0.600 << 0.003;
        QTest::addRow("resistance") << int(es51922::Function::Ohms) << 9500.0 << 10000.0 << 50.0;
    }

    void aChargingCurveIsNeverCapturedMidClimb() {
        QFETCH(int, function);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, tolerance);
        constexpr int chargeMs = 2000;
        const Switches mode{.function = static_cast<es51922::Function>(function)};
        const ReadingKind kind =
            mode.function == es51922::Function::Diode ? ReadingKind::Diode : ReadingKind::Resistance;
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton);
        handheldMeter->play({{0, ut61e::overload, 0, 0, mode}});
        connectToHandheld();
        turnOnHandsFree();
        const int landAt = static_cast<int>(handheldMeter->scriptElapsedMs()) + 1000;
        handheldMeter->append({{landAt, from, 0, 0, mode}, {landAt + 1, to, 0, 0, mode, chargeMs}});
        QTRY_COMPARE_WITH_TIMEOUT(captures.size(), 1U, 15000);
        bool number = false;
        const double captured = unpoweredIn("IC503_7", kind).toDouble(&number);
        QVERIFY(number);
        QVERIFY2(std::abs(captured - to) <= tolerance,
                 qPrintable(QStringLiteral("%1 captured %2 ms after landing")
                                .arg(captured)
                                .arg(captures[0].atMs - landAt)));
        QCOMPARE(field("IC503_7")->text(), QString());
    }

    // F2 while the probe settles on the pin: the capture waits, and enters the settled value.
    void theKeyWhileSettlingWaitsForTheSettledValue() {
        QTest::mouseClick(field("IC506_8"), Qt::LeftButton);
        handheldMeter->play({{0, 0.0}});
        connectToHandheld();
        const qint64 climbAt = handheldMeter->scriptElapsedMs() + 300;
        handheldMeter->append({{static_cast<int>(climbAt), 7.31, 500, handheldNoise}});
        QTRY_VERIFY_WITH_TIMEOUT(handheldMeter->scriptElapsedMs() >= climbAt + 100, 2000);
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), QStringLiteral("Settling… hold the probe on the pin."));
        QTRY_VERIFY_WITH_TIMEOUT(!field("IC506_8")->text().isEmpty(), 5000);
        QVERIFY(std::abs(valueIn("IC506_8") - 7.31) <= 0.01);
        QCOMPARE(captures.size(), 1U);
        QVERIFY(captures[0].atMs >= climbAt + 500);
        QCOMPARE(captures[0].tone, CaptureTone::InRange);
    }

    // Hands-free over a probing run at the handheld's 2 readings a second: each pin gets its own
    // settled value once.
    void handsFreeFillsEachPinOnce() {
        QTest::mouseClick(field("IC503_7"), Qt::LeftButton);
        connectToHandheld();
        turnOnHandsFree();
        const std::vector<HandheldContact> run{
            {"IC503_7", 3.6, 300},
            {"IC503_8", 7.31, 4700},
            {"IC521_1", 3.6, 9100},
        };
        std::vector<HandheldStep> steps{{0, 0.0}};
        for (const HandheldContact& contact : run) {
            steps.push_back({contact.atMs, contact.volts, contact.settleMs, handheldNoise});
            steps.push_back({contact.liftMs(), 0.0});
        }
        handheldMeter->play(steps);
        QTRY_VERIFY_WITH_TIMEOUT(handheldMeter->scriptElapsedMs() >= run.back().liftMs() + 1000,
                                 run.back().liftMs() + 3000);

        QCOMPARE(captures.size(), run.size());
        for (std::size_t i = 0; i < run.size(); ++i) {
            const HandheldContact& contact = run[i];
            QVERIFY2(captures[i].atMs >= contact.atMs + contact.settleMs &&
                         captures[i].atMs <= contact.liftMs() + 600,
                     qPrintable(QStringLiteral("%1 at %2 ms")
                                    .arg(QLatin1StringView(contact.field))
                                    .arg(captures[i].atMs)));
            QVERIFY2(std::abs(valueIn(contact.field) - contact.volts) <= 0.01, contact.field);
            QCOMPARE(captures[i].tone, CaptureTone::InRange);
        }
        QCOMPARE(field("IC521_2")->text(), QString());
    }
};

QTEST_MAIN(HandheldTest)
#include "handheld_test.moc"
