// Starts the guide's window as the program does ("guide"), or the guide connecting to sigrok-cli's
// demo device as with --meter ("meter"), or a bare Qt window of the same size ("bare"), or the bare
// window with one line of text ("text", which loads the font database as any window with text
// must), waits until it is shown, prints the process's resident memory in kilobytes and exits.
// "idle" starts the guide, lets it settle for a second and prints the share of one core, in percent,
// that it then uses over ten seconds of doing nothing but its refresh tick.
#include "tests/support/resident_memory.h"
#include "window/application.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits for the window's first expose, which paints it, and returns as soon as it has come: QTest's
// wait looks only every 10 ms, which would round a time up to its next look.
bool waitUntilExposed(QWidget* window) {
    const QDeadlineTimer deadline(5000);
    QTimer wakeUp; // so that a wait for events that never come still ends
    wakeUp.start(100);
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    const bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    // The guide starts as the program does; the bare windows as any Qt program would.
    std::future<void> fontConfiguration;
    if (!bare && !text)
        fontConfiguration = harnvik::loadFontConfigurationAhead();
    QApplication app(argc, argv);
    harnvik::prepareApplication();
    std::unique_ptr<QWidget> bareWindow;
    std::unique_ptr<harnvik::Program> program;
    QWidget* shown = nullptr;
    if (bare || text) {
        bareWindow = std::make_unique<QWidget>();
        bareWindow->resize(801, 690);
        if (text)
            new QLabel(QStringLiteral("Harnvik"), bareWindow.get());
        bareWindow->show();
        shown = bareWindow.get();
    } else {
        fontConfiguration.wait();
        program = std::make_unique<harnvik::Program>();
        const bool withMeter = argc > 1 && std::strcmp(argv[1], "meter") == 0;
        // As main does, unless asked to leave out the look for a recovery file, to show its cost.
        if (argc < 2 || std::strcmp(argv[1], "unlooked") != 0)
            program->offerRecovery();
        program->start(withMeter ? QStringLiteral("demo") : QString());
        shown = &program->guide();
    }
    if (!waitUntilExposed(shown))
        return 1;
    QApplication::processEvents();
    if (idle) {
        // The application's own event loop, as the program runs it: QTest::qWait would poll.
        constexpr int settleMs = 1000, measureMs = 10'000;
        double before = 0;
        QTimer::singleShot(settleMs, [&before] { before = cpuSeconds(); });
        QTimer::singleShot(settleMs + measureMs, [] { QApplication::quit(); });
        QApplication::exec();
        std::printf("%.2f\n", 100.0 * (cpuSeconds() - before) / (measureMs / 1000.0));
        return 0;
    }
    std::printf("%ld\n", residentKilobytes());
    return 0;
}
