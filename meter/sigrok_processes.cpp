#include "meter/sigrok_processes.h"

#include <QProcess>
#include <QTimer>
#include <QVariant>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

namespace harnvik::meter {

namespace {

// The process group start() made, kept on the QProcess: its process id is gone once it ended.
constexpr auto sigrokGroupProperty = "sigrokGroup";
constexpr auto askFirstProperty = "sigrokAskFirst";

void terminateGroup(QProcess& process) {
#if defined(Q_OS_UNIX)
    if (const qint64 group = process.property(sigrokGroupProperty).toLongLong(); group > 0)
        ::kill(-static_cast<pid_t>(group), SIGTERM);
#else
    process.terminate();
#endif
}

bool asksFirst(const QProcess& process) {
    return process.property(askFirstProperty).toBool();
}

// Nothing it prints from now on is kept: until it ends, up to twice the grace, a sigrok-cli gone
// wrong may print hundreds of megabytes, which Qt would read and hold for no one. What was read
// before goes too. Qt still drains the pipes, each read dropped as it comes.
void stopReading(QProcess& process) {
    for (const QProcess::ProcessChannel channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        process.setReadChannel(channel);
        process.readAll();
        process.closeReadChannel(channel);
    }
}

} // namespace

SigrokProcesses::SigrokProcesses(QObject* parent)
    : QObject(parent) {}

SigrokProcesses::~SigrokProcesses() {
    stopAll();
}

QProcess* SigrokProcesses::make(Stop stop) {
    auto* process = new QProcess(this);
    process->setProperty(askFirstProperty, stop == Stop::AskFirst);
    return process;
}

void SigrokProcesses::start(QProcess& process, const QString& program, const QStringList& arguments) {
#if defined(Q_OS_UNIX)
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        setpgid(0, 0);
#if defined(Q_OS_LINUX)
        // The kernel kills the child when this program ends, however it ends. Not its children:
        // a wrapper script must exec sigrok-cli for that.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (getppid() != parent) // the parent died before prctl took effect
            _exit(1);
    });
#endif
    process.start(program, arguments);
#if defined(Q_OS_UNIX)
    const auto group = static_cast<pid_t>(process.processId());
    if (group <= 0)
        return;
    // As the child does: whichever runs first, the group exists before any signal is sent to it.
    setpgid(group, group);
    process.setProperty(sigrokGroupProperty, static_cast<qint64>(group));
    // What sigrok-cli leaves behind, a wrapper's child, is ended with it; the group's id stays
    // taken while any of them lives.
    QObject::connect(&process, &QProcess::finished, &process, [group] {
        if (::kill(-group, SIGTERM) == 0)
            QTimer::singleShot(stopGraceMs, [group] { ::kill(-group, SIGKILL); });
    });
#endif
}

void SigrokProcesses::kill(QProcess& process) {
#if defined(Q_OS_UNIX)
    if (const qint64 group = process.property(sigrokGroupProperty).toLongLong(); group > 0)
        ::kill(-static_cast<pid_t>(group), SIGKILL);
#else
    process.kill();
#endif
}

void SigrokProcesses::retire(QProcess* process) {
    if (process == nullptr)
        return;
    process->disconnect(parent());
    stopReading(*process);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (asksFirst(*process))
        process->write("\n");
    QTimer::singleShot(retireGraceMs_, process, [process] { terminateGroup(*process); });
    QTimer::singleShot(2 * retireGraceMs_, process, [process] { kill(*process); });
}

qint64 SigrokProcesses::heldOutput(QProcess& process) {
    const QProcess::ProcessChannel current = process.readChannel();
    qint64 held = 0;
    for (const QProcess::ProcessChannel channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        process.setReadChannel(channel);
        held += process.bytesAvailable();
    }
    process.setReadChannel(current);
    return held;
}

void SigrokProcesses::stopAll() {
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Nothing of its owner's may run for it now, its owner may be half gone.
        process->disconnect();
        stopReading(*process);
        if (process->state() == QProcess::NotRunning)
            continue;
        if (asksFirst(*process)) {
            process->write("\n");
            process->waitForFinished(stopGraceMs);
        }
        if (process->state() != QProcess::NotRunning) {
            kill(*process);
            process->waitForFinished(stopGraceMs);
        }
        kill(*process); // what a wrapper left, which no timer would end after this
    }
}

} // namespace harnvik::meter

#include "moc_sigrok_processes.cpp"
