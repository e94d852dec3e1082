#include "meter/meter_session.h"

#include "core/text.h"
#include "meter/capture.h"
#include "meter/in_program_meter.h"
#include "meter/sigrok_listings.h"
#include "meter/sigrok_processes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

#if defined(Q_OS_UNIX)
#include <csignal>
#endif
#if defined(Q_OS_LINUX)
#include <sys/wait.h>
#endif

namespace harnvik::meter {

namespace {

constexpr int watchdogIntervalMs = 250;
constexpr qsizetype maxErrorLineLength = 300;

// Noise that sigrok-cli 0.7 prints at every exit.
bool isHarmlessNoise(QStringView line) {
    return line.contains(u"g_atomic_ref_count_dec");
}

#if defined(Q_OS_UNIX)
struct SignalName {
    int number;
    const char* name;
};
constexpr std::array<SignalName, 13> signalNames{{
    {SIGHUP, "SIGHUP"},
    {SIGINT, "SIGINT"},
    {SIGQUIT, "SIGQUIT"},
    {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"},
    {SIGABRT, "SIGABRT"},
    {SIGBUS, "SIGBUS"},
    {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"},
    {SIGSEGV, "SIGSEGV"},
    {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"},
    {SIGTERM, "SIGTERM"},
}};
static_assert(signalNames.size() == 13);
#endif

// "signal 11 (SIGSEGV)"; QProcess gives the signal's number as the exit code of a crash.
QString describeSignal(int number) {
#if defined(Q_OS_UNIX)
    const auto* known = std::ranges::find(signalNames, number, &SignalName::number);
    if (known != signalNames.end())
        return QStringLiteral("signal %1 (%2)").arg(number).arg(latin1(known->name));
#endif
    return QStringLiteral("signal %1").arg(number);
}

} // namespace

QString sigrokEndedMessage(int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus == QProcess::CrashExit)
        return QStringLiteral("sigrok-cli ended with %1.").arg(describeSignal(exitCode));
    return QStringLiteral("sigrok-cli ended with exit status %1.").arg(exitCode);
}

QString sigrokMissingMessage(const QString& program) {
    return QStringLiteral(
               "%1 could not be started: is it installed? On Debian or Ubuntu, install the package "
               "sigrok-cli (sudo apt install sigrok-cli).")
        .arg(program);
}

MeterSession::MeterSession(QObject* parent)
    : QObject(parent)
    , retryTimer_(new QTimer(this))
    , watchdog_(new QTimer(this))
    , confirmTimer_(new QTimer(this))
    , processes_(new SigrokProcesses(this)) {
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(retryDelayMs);
    connect(retryTimer_, &QTimer::timeout, this, &MeterSession::startAttempt);
    watchdog_->setInterval(watchdogIntervalMs);
    connect(watchdog_, &QTimer::timeout, this, &MeterSession::checkSilence);
    // One timer for a burst of lines: just after the time in which a dying sigrok-cli exits after
    // its last line. A precise timer, as a coarse one may fire early.
    confirmTimer_->setSingleShot(true);
    confirmTimer_->setTimerType(Qt::PreciseTimer);
    confirmTimer_->setInterval(static_cast<int>(steadyRules.dyingLineMs) + 1);
    connect(confirmTimer_, &QTimer::timeout, this, &MeterSession::confirmReadings);
    sessionClock_.start();
}

// None of its sigrok-cli processes may outlive the session: each is stopped now, and waited for.
MeterSession::~MeterSession() {
    processes_->stopAll();
}

bool MeterSession::hasFreshReading() const {
    return latest_ && state_ == State::Measuring && history_.isLive(nowMs());
}

qint64 MeterSession::acquisitionProcessId() const {
    return acquisition_ != nullptr ? acquisition_->processId() : 0;
}

void MeterSession::setInProgramMeter(InProgramMeter* meter) {
    inProgramMeter_ = meter;
    connect(meter, &InProgramMeter::output, this, [this](const QByteArray& bytes) {
        if (inProgram() && inProgramMeter_->isRunning())
            receiveOutput(bytes);
    });
}

bool MeterSession::inProgram() const {
    return inProgramMeter_ != nullptr && device_ == inProgramMeter_->device();
}

void MeterSession::stopInProgramMeter() {
    if (inProgramMeter_ == nullptr || !inProgramMeter_->isRunning())
        return;
    inProgramMeter_->stop();
    history_.streamEnded();
}

void MeterSession::connectTo(const QString& device) {
    disconnectMeter();
    device_ = device.trimmed();
    model_.clear();
    slowestFirstReadingMs_ = -1;
    startAttempt();
}

void MeterSession::disconnectMeter() {
    retryTimer_->stop();
    watchdog_->stop();
    retire(scan_);
    retire(acquisition_);
    stopInProgramMeter();
    latest_.reset();
    setState(State::Disconnected);
}

void MeterSession::setState(State state, const QString& problem) {
    if (state == state_ && problem == problem_)
        return;
    state_ = state;
    problem_ = problem;
    emit stateChanged();
}

void MeterSession::startAttempt() {
    retire(scan_);
    retire(acquisition_);
    stopInProgramMeter();
    errorLine_.clear();
    readingThisAttempt_ = false;
    setState(State::Connecting, problem_);
    if (inProgram())
        model_ = inProgramMeter_->model(); // nothing to scan for

    const std::string port = serialPortOf(device_.toStdString());
    if (!port.empty()) {
        const QFileInfo info(fromUtf8(port));
        const std::string portProblem =
            serialPortProblem(port, info.exists(), info.isReadable() && info.isWritable());
        if (!portProblem.empty()) {
            fail(fromUtf8(portProblem));
            return;
        }
    }

    if (!model_.isEmpty()) {
        watchdog_->start();
        startAcquisition();
        return;
    }

    scan_ = newProcess(SigrokProcesses::Stop::End);
    scanOutput_ = {};
    connect(scan_, &QProcess::readyReadStandardOutput, this, [this] {
        if (readScanOutput())
            return;
        SigrokProcesses::kill(*scan_); // at once: until it ends, Qt reads on whatever it prints
        fail(QStringLiteral("sigrok-cli's scan went beyond %1 lines or %2 MB: no meter answers so.")
                 .arg(BoundedListing::maxLines)
                 .arg(BoundedListing::maxBytes >> 20));
    });
    connect(scan_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        readScanOutput();
        noteErrorOutput(*scan_);
        const QString model = fromUtf8(parseScanModel(scanOutput_.text()));
        scanOutput_ = {};
        retire(scan_);
        if (model.isEmpty()) {
            fail(exitStatus == QProcess::CrashExit ? sigrokEndedMessage(exitCode, exitStatus)
                                                   : QStringLiteral("No meter found at %1.").arg(device_));
            return;
        }
        model_ = model;
        startAcquisition();
    });
    attemptClock_.start();
    watchdog_->start();
    processes_->start(*scan_, program_, {QStringLiteral("--driver=") + device_, QStringLiteral("--scan")});
}

// The scan's output as it comes, within the listings' bound; false beyond it.
bool MeterSession::readScanOutput() {
    const QByteArray bytes = scan_->readAllStandardOutput();
    return scanOutput_.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void MeterSession::startAcquisition() {
    splitter_.reset();
    channel_.clear();
    if (inProgram()) {
        attemptClock_.start();
        emit stateChanged();
        inProgramMeter_->start();
        return;
    }
    acquisition_ = newProcess(SigrokProcesses::Stop::AskFirst);
    connect(acquisition_, &QProcess::readyReadStandardOutput, this, &MeterSession::readAcquisitionOutput);
    connect(acquisition_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        readAcquisitionOutput();
        history_.streamEnded();
        noteErrorOutput(*acquisition_);
        fail(sigrokEndedMessage(exitCode, exitStatus));
    });
    attemptClock_.start();
    emit stateChanged(); // the model is known now
    processes_->start(*acquisition_, program_,
                      QStringList{QStringLiteral("--driver=") + device_, QStringLiteral("--continuous"),
                                  QStringLiteral("-O"), QStringLiteral("analog")} +
                          acquisitionOptions_);
}

QProcess* MeterSession::newProcess(SigrokProcesses::Stop stop) {
    QProcess* process = processes_->make(stop);
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { noteErrorOutput(*process); });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(sigrokMissingMessage(program_));
    });
    return process;
}

// Stops a process without waiting for it, and forgets it.
void MeterSession::retire(QProcess*& process) {
    if (process == nullptr)
        return;
    if (process == acquisition_)
        history_.streamEnded();
    processes_->retire(std::exchange(process, nullptr));
}

void MeterSession::fail(const QString& problem, int retryAfterMs) {
    retire(scan_);
    retire(acquisition_);
    stopInProgramMeter();
    watchdog_->stop();
    QString text = problem;
    if (!errorLine_.isEmpty())
        text += QStringLiteral(" sigrok-cli says: \u201C%1\u201D").arg(errorLine_);
    setState(State::Reconnecting, text);
    retryTimer_->start(retryAfterMs);
}

void MeterSession::noteErrorOutput(QProcess& process) {
    const QByteArray bytes = process.readAllStandardError();
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed().left(maxErrorLineLength);
        if (line.isEmpty() || isHarmlessNoise(line))
            continue;
        // The first complaint says most: "Failed to connect … refused" before "No devices found."
        if (errorLine_.isEmpty())
            errorLine_ = line;
    }
}

void MeterSession::readAcquisitionOutput() {
    if (acquisition_ == nullptr)
        return;
    receiveOutput(acquisition_->readAllStandardOutput());
}

void MeterSession::receiveOutput(const QByteArray& bytes) {
    // Lines read together arrive with the first of them: they waited in the pipe.
    const std::int64_t readAtMs = nowMs();
    bool received = false;
    splitter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   [&](std::string_view line) {
                       std::optional<MeterLine> reading = parseMeterLine(line);
                       if (!reading)
                           return;
                       if (channel_.empty())
                           channel_ = reading->channel;
                       if (reading->channel != channel_)
                           return;
                       recordReading(*reading, readAtMs);
                       latest_ = std::move(reading);
                       ++readingCount_;
                       received = true;
                   });
    if (!received)
        return;
    if (!readingThisAttempt_)
        slowestFirstReadingMs_ = std::max(slowestFirstReadingMs_, attemptClock_.elapsed());
    readingClock_.start();
    readingThisAttempt_ = true;
    setState(State::Measuring);
    emit readingReceived();
}

int MeterSession::silenceAtStartLimitMs() const {
    if (slowestFirstReadingMs_ < 0)
        return silenceAtStartMs;
    return static_cast<int>(
        std::clamp<qint64>(2 * slowestFirstReadingMs_, shortestSilenceAtStartMs, silenceAtStartMs));
}

// A sigrok-cli that hangs is never waited for: no reading in time ends the attempt.

void MeterSession::readWaitingOutput() {
    // Qt reads the pipe when the event loop gets to it; this reads it now. A flood is read a few
    // times at most, so that the caller is not held.
    constexpr int mostReads = 4;
    bool more = true;
    for (int read = 0; more && read < mostReads; ++read)
        more = acquisition_ != nullptr && acquisition_->waitForReadyRead(0); // which reads it
    readAcquisitionOutput();
}

void MeterSession::recordReading(const MeterLine& reading, std::int64_t atMs) {
    history_.add(reading, atMs);
    confirmTimer_->start();
}

void MeterSession::confirmReadings() {
    if (!acquisitionRunning())
        return;
    history_.aliveAt(nowMs());
    if (history_.newest() != nullptr && !history_.newest()->confirmed)
        confirmTimer_->start();
    emit readingsConfirmed();
}

// Whether sigrok-cli is still running now. Qt learns of its end only when the event loop gets to
// it; the kernel knows at once.
bool MeterSession::acquisitionRunning() const {
    if (inProgram())
        return inProgramMeter_->isRunning();
    if (acquisition_ == nullptr || acquisition_->state() != QProcess::Running)
        return false;
#if defined(Q_OS_LINUX)
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped by Qt; one already reaped is no child any more.
    if (waitid(P_PID, static_cast<id_t>(acquisition_->processId()), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
#else
    return true;
#endif
}

void MeterSession::checkSilence() {
    if (readingThisAttempt_ && readingClock_.elapsed() > silenceAfterReadingMs)
        fail(QStringLiteral("The meter stopped answering: no reading for %1 s.")
                 .arg(silenceAfterReadingMs / 1000),
             retryAfterSilenceMs);
    else if (!readingThisAttempt_ && attemptClock_.elapsed() > silenceAtStartLimitMs())
        fail(QStringLiteral("No reading came within %1 s.")
                 .arg(QString::number(silenceAtStartLimitMs() / 1000.0, 'g', 2)),
             retryAfterSilenceMs);
}

} // namespace harnvik::meter

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_meter_session.cpp"
