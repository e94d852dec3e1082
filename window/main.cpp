/*
 * Starts the program: the command line is read before any application object exists, so usage
 * errors, --help and --version need no display. A display is then looked for, the font
 * configuration loads on another thread while QApplication opens, and the Program is built. Signal
 * handling starts before the recovery question, and each step after it checks whether a signal has
 * already asked the program to end.
 */
#include "window/application.h"
#include "window/command_line.h"
#include "window/end_on_signals.h"
#include "window/main_window.h"
#include "window/program.h"
#include "window/program_size.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <future>

namespace {

// Exit status for a wrong command line, distinct from the 1 given when no display is found.
constexpr int usageError = 2;

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char* argv[]) {
    const harnvik::CommandLine commandLine = harnvik::readCommandLine(argumentsOf(argc, argv));
    using Request = harnvik::CommandLine::Request;
    if (commandLine.request == Request::UsageError) {
        std::fprintf(stderr, "harnvik: %s See harnvik --help.\n", qPrintable(commandLine.error));
        return usageError;
    }
    // --help and --version answer without a display.
    if (commandLine.request == Request::Help || commandLine.request == Request::Version) {
        QCoreApplication app(argc, argv);
        harnvik::nameApplication();
        QCommandLineParser parser;
        harnvik::describeOptions(parser);
        if (commandLine.request == Request::Version)
            parser.showVersion();
        // showVersion and showHelp each end the process, so neither request goes past this block.
        parser.showHelp(0);
    }
    // A -platform or -display argument lets Qt find its own display even when the environment
    // names none.
    if (!harnvik::displayAvailable() && !commandLine.namesPlatform && commandLine.display.isEmpty()) {
        std::fputs("harnvik: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    std::future<void> fontConfiguration = harnvik::loadFontConfigurationAhead();
    harnvik::sayWhenTheDisplayCannotBeOpened(commandLine.display);
    harnvik::nameApplication(); // for the settings file, which holds the size to open at
    harnvik::useRememberedSize();
    QApplication app(argc, argv);
    harnvik::displayOpened();
    harnvik::prepareApplication();

    // The Program's widgets are built only once the font configuration has finished loading.
    fontConfiguration.wait();
    harnvik::Program program;
    // From here a logout's SIGTERM ends the program as a close does, also during the start's question.
    const harnvik::EndOnSignals endOnSignals(program.guide());
    program.offerRecovery();
    // A signal during the recovery question has closed the guide already: the program ends without
    // showing it.
    if (endOnSignals.endAsked())
        return 0;
    program.start(commandLine.meterDevice);
    return endOnSignals.endAsked() ? 0 : QApplication::exec();
}
