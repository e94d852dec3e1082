#include "window/end_on_signals.h"

#include <QCoreApplication>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace harnvik {

namespace {

#ifdef Q_OS_UNIX
constexpr std::array endingSignals{SIGTERM, SIGHUP, SIGINT};
static_assert(endingSignals.size() == 3);

// The pipe's two ends: the handler writes, the window's thread reads. One pair for the process.
std::array<int, 2> signalPipe{-1, -1};

extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1); // async-signal-safe
    errno = savedErrno;
}
#endif

} // namespace

EndOnSignals::EndOnSignals(QWidget& guide)
    : guide_(guide) {
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe.data()) != 0)
        return; // the signals keep their default: an end as before
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        std::array<char, 16> drained{};
        while (::read(signalPipe[0], drained.data(), drained.size()) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals)
        ::sigaction(signal, &action, nullptr);
#endif
}

EndOnSignals::~EndOnSignals() {
#ifdef Q_OS_UNIX
    for (const int signal : endingSignals)
        ::signal(signal, SIG_DFL);
#endif
}

// Every event loop is told to end first, so that a dialog open now, or one the close would open,
// returns at once rather than wait for an answer nobody gives at a logout.
void EndOnSignals::end() {
    if (endAsked_)
        return;
    endAsked_ = true;
    QCoreApplication::exit(0);
    guide_.close();
}

} // namespace harnvik

// moc's code for the class above, compiled here rather than in a file of its own.
#include "moc_end_on_signals.cpp"
