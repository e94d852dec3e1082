#include "fake_meter.h"
#include "meter/capture.h"
#include "meter/meter_session.h"
#include "meter/meter_window.h"
#include "report/report.h"
#include "report/report_actions.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace harnvik;
using harnvik::meter::MeterSession;

namespace {

constexpr int firstReadingMs = 5000;
// A silence is noticed after 3 s; sigrok-cli is started again 2 s later.
constexpr int reconnectMs = 12000;

QString explained(meter::Refusal refusal) {
    return QString::fromUtf8(meter::explain(refusal).data(),
                             static_cast<qsizetype>(meter::explain(refusal).size()));
}

#if defined(Q_OS_LINUX)
// The acquiring sigrok-cli whose parent is the given process, 0 while there is none.
pid_t sigrokChildOf(qint64 parent) {
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        QFile commandLine(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().contains("--continuous"))
            continue;
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(sigrok-cli)") && fields.size() > 1 && fields[1].toLongLong() == parent)
            return static_cast<pid_t>(entry.toInt());
    }
    return 0;
}
#endif

} // namespace

class MeterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMeter> fakeMeter;
    std::unique_ptr<Program> program;
    MainWindow* guide = nullptr;
    meter::MeterController* controller = nullptr;

    QLineEdit* field(const char* name) const { return guide->findChild<QLineEdit*>(QLatin1StringView(name)); }
    QString prompt() const { return guide->findChild<QLabel*>(QStringLiteral("Information"))->text(); }
    meter::MeterWindow* meterWindow() const { return controller->meterWindow(); }
    MeterSession& session() const { return meterWindow()->session(); }
    QString meterSays(const char* label) const {
        return meterWindow()->findChild<QLabel*>(QLatin1StringView(label))->text();
    }
    QColor faceOf(QLineEdit* edit) const {
        return edit->grab().toImage().pixelColor(edit->width() - 5, edit->height() / 2);
    }
    void connectToFakeMeter() {
        controller->connectAtStart(fakeMeter->device());
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), firstReadingMs);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // the remembered device goes to a test folder
        prepareApplication();
    }

    void init() {
        fakeMeter = std::make_unique<FakeMeter>();
        program = std::make_unique<Program>();
        guide = &program->guide();
        controller = &program->meter();
        program->start();
        QVERIFY(QTest::qWaitForWindowExposed(guide));
    }

    void cleanup() {
        program.reset();
        fakeMeter.reset();
    }

    void capturesIntoTheSelectedPinAndMovesOn() {
        QLineEdit* pin7 = field("IC503_7");
        QTest::mouseClick(pin7, Qt::LeftButton);
        QTest::keyClicks(pin7, "9");
        connectToFakeMeter();
        QCOMPARE(meterSays("model"), QStringLiteral("Meter: Agilent Technologies 34405A 1.0"));
        QCOMPARE(meterSays("reading"), QStringLiteral("3.601200 V DC"));
        QCOMPARE(meterSays("target"), QStringLiteral("IC503 pin 7, expected between 2.8 V and 4.3 V"));

        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(pin7->text(), QStringLiteral("3.6012"));
        QCOMPARE(pin7->cursorPosition(), 0);
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 8 on IC503"));
        QCOMPARE(guide->focusWidget(), field("IC503_8"));
        QTRY_COMPARE(faceOf(pin7), QColor(Qt::green));

        // F2 in the meter window captures just the same, into the pin now selected.
        QTest::keyClick(meterWindow(), Qt::Key_F2);
        QCOMPARE(field("IC503_8")->text(), QStringLiteral("3.6012"));
        QTRY_COMPARE(faceOf(field("IC503_8")), QColor(Qt::red));
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC521"));

        // The record names the meter as sigrok-cli did, the report's CSV too; typing makes it typed.
        QCOMPARE(guide->record().meterOf(measurementPoints[6]),
                 std::string("Agilent Technologies 34405A 1.0"));
        const std::string csv = report::reportCsv(program->report().currentReport());
        QVERIFY(csv.find("\r\nIC503,7,IC503_7,V ~3.6V,between 2.8 V and 4.3 V,3.6012,in range,"
                         "Agilent Technologies 34405A 1.0,,") != std::string::npos);
        QTest::keyClicks(field("IC503_8"), "1");
        QCOMPARE(guide->record().meterOf(measurementPoints[7]), std::string());

        QTest::keyClick(pin7, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pin7->text(), QStringLiteral("9"));
        QCOMPARE(guide->record().meterOf(measurementPoints[6]), std::string());

        // The next board starts without the last capture's message.
        QVERIFY(!meterSays("message").isEmpty());
        guide->clearReadings();
        QCOMPARE(meterSays("message"), QString());
    }

    void theLastPinKeepsTheFocus() {
        QLineEdit* last = field("IC302_3");
        QTest::mouseClick(last, Qt::LeftButton);
        connectToFakeMeter();
        meterWindow()->findChild<QPushButton*>(QStringLiteral("capture"))->click();
        QCOMPARE(last->text(), QStringLiteral("3.6012"));
        QCOMPARE(guide->focusWidget(), last);
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 3 on IC302"));
    }

    void refusesWhatIsNotADcVoltage_data() {
        QTest::addColumn<bool>("alternating");
        QTest::addColumn<bool>("overload");
        QTest::addColumn<QString>("reason");
        QTest::newRow("AC volts") << true << false << explained(meter::Refusal::AlternatingCurrent);
        QTest::newRow("overload") << false << true << explained(meter::Refusal::Overload);
    }

    void refusesWhatIsNotADcVoltage() {
        QFETCH(bool, alternating);
        QFETCH(bool, overload);
        QFETCH(QString, reason);
        fakeMeter->alternating = alternating;
        if (overload)
            fakeMeter->overload();
        QTest::mouseClick(field("IC503_1"), Qt::LeftButton);
        connectToFakeMeter();
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), reason);
        QCOMPARE(field("IC503_1")->text(), QString());
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC503"));
    }

    void saysWhyWithoutAPinOrAMeter() {
        QTest::keyClick(guide, Qt::Key_F2);
        QVERIFY(meterWindow() != nullptr && meterWindow()->isVisible());
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoPin));
        QTest::mouseMove(field("IC506_2"));
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoMeter));
        QCOMPARE(field("IC506_2")->text(), QString());
    }

    void aSilentMeterGivesNoCaptureUntilItComesBack() {
        QTest::mouseClick(field("IC506_1"), Qt::LeftButton);
        connectToFakeMeter();
        fakeMeter->silent = true;
        QTRY_VERIFY_WITH_TIMEOUT(!session().hasFreshReading(), 2000);
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(meterSays("message"), explained(meter::Refusal::NoFreshReading));
        QCOMPARE(field("IC506_1")->text(), QString());

        QTRY_COMPARE_WITH_TIMEOUT(session().state(), MeterSession::State::Reconnecting, 5000);
        QVERIFY(meterSays("status").contains(QStringLiteral("Reconnecting")));
        QVERIFY(meterSays("age").startsWith(QStringLiteral("no reading for")));
        fakeMeter->silent = false;
        QTRY_VERIFY_WITH_TIMEOUT(session().hasFreshReading(), reconnectMs);
        QTest::keyClick(guide, Qt::Key_F2);
        QCOMPARE(field("IC506_1")->text(), QStringLiteral("3.6012"));
    }

    void aMissingSigrokCliIsNamed() {
        controller->connectAtStart(QString()); // opens the window only
        session().setProgram(QStringLiteral("/nonexistent/sigrok-cli"));
        session().connectTo(fakeMeter->device());
        QTRY_VERIFY(meterSays("status").contains(QStringLiteral("install the package sigrok-cli")));
        QVERIFY(meterSays("status").contains(QStringLiteral("Reconnecting")));
    }

    void closingTheMeterWindowDisconnects() {
        connectToFakeMeter();
        const qint64 pid = session().acquisitionProcessId();
        QVERIFY(pid > 0);
        meterWindow()->close();
        QCOMPARE(session().state(), MeterSession::State::Disconnected);
        QTRY_VERIFY(session().findChildren<QProcess*>().isEmpty());
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(meterWindow()->isVisible());
        QCOMPARE(meterWindow()->findChild<QLineEdit*>(QStringLiteral("device"))->text(), fakeMeter->device());
        QCOMPARE(session().state(), MeterSession::State::Disconnected); // it waits for Connect
    }

    void closingTheGuideClosesTheMeter() {
        connectToFakeMeter();
        guide->close();
        QVERIFY(!meterWindow()->isVisible());
        QCOMPARE(session().state(), MeterSession::State::Disconnected);
    }

    void aDriverAndAPortMakeTheDevice() {
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        auto* drivers = meterWindow()->findChild<QListWidget*>(QStringLiteral("drivers"));
        // sigrok-cli's own list, with the drivers these tests use.
        const auto listed = [drivers](const QString& name) {
            return !drivers->findItems(name + QStringLiteral("  "), Qt::MatchStartsWith).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("uni-t-ut61e")) && listed(QStringLiteral("scpi-dmm")),
                                 5000);
        QTest::keyClicks(meterWindow()->findChild<QLineEdit*>(QStringLiteral("driverFilter")), "ut61e");
        QList<QListWidgetItem*> shown;
        for (int row = 0; row < drivers->count(); ++row)
            if (!drivers->item(row)->isHidden())
                shown << drivers->item(row);
        QVERIFY(!shown.isEmpty());
        for (QListWidgetItem* item : shown)
            QVERIFY(item->text().contains(QStringLiteral("ut61e"), Qt::CaseInsensitive));
        drivers->setCurrentItem(shown.first());
        meterWindow()
            ->findChild<QComboBox*>(QStringLiteral("connection"))
            ->setCurrentText(QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(meterWindow()->findChild<QLineEdit*>(QStringLiteral("device"))->text(),
                 shown.first()->data(Qt::UserRole).toString() + QStringLiteral(":conn=/dev/ttyUSB7"));
    }

#if defined(Q_OS_LINUX)
    void noSigrokCliOutlivesTheWindow() {
        connectToFakeMeter();
        const auto pid = static_cast<pid_t>(session().acquisitionProcessId());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, 0), 0);
        program.reset();
        QCOMPARE(::kill(pid, 0), -1); // stopped and reaped
    }

    void aKilledProgramTakesSigrokCliWithIt() {
        // Orphans come to this process, which can then see how they ended.
        QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        QProcess harnvik;
        harnvik.start(QStringLiteral(HARNVIK_PROGRAM),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--meter"),
                       fakeMeter->device()});
        QVERIFY(harnvik.waitForStarted());
        pid_t sigrok = 0;
        QTRY_VERIFY_WITH_TIMEOUT((sigrok = sigrokChildOf(harnvik.processId())) != 0, firstReadingMs);
        ::kill(static_cast<pid_t>(harnvik.processId()), SIGKILL);
        QVERIFY(harnvik.waitForFinished());
        int status = 0;
        pid_t reaped = 0;
        QTRY_VERIFY_WITH_TIMEOUT(reaped != 0 || (reaped = ::waitpid(sigrok, &status, WNOHANG)) != 0, 3000);
        QCOMPARE(reaped, sigrok);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
    }
#endif

    // Under a real X server only: the offscreen platform activates every window it shows.
    void opensBesideTheGuideWithoutTakingTheKeyboard() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server (the test of the meter under Xvfb runs this)");
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        connectToFakeMeter();
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), guide);
        const QRect meterFrame = meterWindow()->frameGeometry();
        QVERIFY(!meterFrame.intersects(guide->frameGeometry()));
        QVERIFY(meterFrame.right() < guide->frameGeometry().left());

        // No room on the left: above the guide, or below it.
        meterWindow()->close();
        const QRect screen = guide->screen()->availableGeometry();
        guide->move(screen.left(), screen.bottom() - guide->frameGeometry().height());
        QTRY_COMPARE(guide->frameGeometry().left(), screen.left());
        QTest::keySequence(guide, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(QTest::qWaitForWindowExposed(meterWindow()));
        QVERIFY(!meterWindow()->frameGeometry().intersects(guide->frameGeometry()));
        QVERIFY(screen.contains(meterWindow()->frameGeometry()));
    }
};

QTEST_MAIN(MeterTest)
#include "meter_test.moc"
