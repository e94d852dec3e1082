#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// A PulseAudio server of our own with one null sink, reached through a socket in a temporary
// folder: PULSE_SERVER points at it for every client this process makes afterwards, and the null
// sink's monitor can be recorded with parec. Nothing of the user's own sound is touched. As root,
// PulseAudio warns that it is meant for a user and runs all the same; its files go to the temporary
// folder, not to root's home. Stopped when this goes.
class PulseServer {
public:
    // With idleSuspendSeconds > 0 the sink is suspended after that long without a stream, as on a
    // desktop, where the default configuration loads module-suspend-on-idle.
    explicit PulseServer(int idleSuspendSeconds = 0)
        : idleSuspendSeconds_(idleSuspendSeconds) {
        QDir(folder_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(folder_.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.filePath(QStringLiteral("run")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#if defined(Q_OS_LINUX)
        // Gone with this process, however it ends.
        server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        start();
    }

    ~PulseServer() {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(1000);
    }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Ends the server as a crash would, leaving its socket behind.
    void kill() {
        server_.kill();
        server_.waitForFinished(3000);
    }

    // Starts the server, again after kill(), on the same socket.
    void start() {
        QFile::remove(socket());
        QStringList arguments{QStringLiteral("--daemonize=no"),
                              QStringLiteral("-n"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--log-level=error"),
                              QStringLiteral("-L"),
                              QStringLiteral("module-null-sink sink_name=tones"),
                              QStringLiteral("-L"),
                              QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                                  socket()};
        if (idleSuspendSeconds_ > 0)
            arguments << QStringLiteral("-L")
                      << QStringLiteral("module-suspend-on-idle timeout=%1").arg(idleSuspendSeconds_);
        server_.start(QStringLiteral("pulseaudio"), arguments);
        if (!server_.waitForStarted(5000))
            return;
        // The socket appears once the modules are loaded, within a fraction of a second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!QFileInfo::exists(socket()) && server_.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline)
            QThread::msleep(10);
        if (QFileInfo::exists(socket()))
            qputenv("PULSE_SERVER", "unix:" + socket().toLocal8Bit());
    }

    bool running() const {
        return server_.state() == QProcess::Running && QFileInfo::exists(socket());
    }
    QString socket() const {
        return folder_.filePath(QStringLiteral("native"));
    }
    // The source that hears what is played: the null sink's monitor.
    static QString monitor() {
        return QStringLiteral("tones.monitor");
    }

private:
    QTemporaryDir folder_;
    QProcess server_;
    int idleSuspendSeconds_;
};

#if defined(Q_OS_LINUX)
// A sound server that is not one: a UNIX socket that takes every connection and never says a word,
// as a hung server does. PULSE_SERVER points at it from when this is made; connections() counts
// the attempts, each held open until this goes or its client hangs up.
class SilentSoundServer {
public:
    SilentSoundServer() {
        const QByteArray path = QFile::encodeName(folder_.filePath(QStringLiteral("silent")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(),
                    std::min(static_cast<std::size_t>(path.size()), sizeof address.sun_path - 1));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0)
            return;
        listening_ = true;
        accepter_ = std::thread([this] {
            for (int connection = 0;
                 (connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                const std::scoped_lock lock(heldMutex_);
                held_.push_back(connection);
                ++connections_;
            }
        });
        qputenv("PULSE_SERVER", "unix:" + path);
    }
    ~SilentSoundServer() {
        ::shutdown(listener_, SHUT_RDWR); // ends the accept that waits
        if (accepter_.joinable())
            accepter_.join();
        for (int connection : held_)
            ::close(connection);
        ::close(listener_);
    }
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    bool listening() const { return listening_; }
    int connections() const { return connections_; }
    // Whether the client of the attempt counted as the given one (from 1) has closed its end.
    bool hungUp(int attempt) const {
        const std::scoped_lock lock(heldMutex_);
        if (attempt < 1 || attempt > static_cast<int>(held_.size()))
            return false;
        pollfd end{held_[static_cast<std::size_t>(attempt - 1)], POLLRDHUP, 0};
        return ::poll(&end, 1, 0) == 1 && (end.revents & (POLLRDHUP | POLLHUP)) != 0;
    }

private:
    QTemporaryDir folder_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<int> connections_{0};
    mutable std::mutex heldMutex_;
    std::vector<int> held_;
    std::thread accepter_;
};
#endif
