#include "window/application.h"
#include "window/program.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <future>

namespace {

constexpr int usageError = 2;

const QCommandLineOption
    meterOption(QStringLiteral("meter"),
                QStringLiteral("Connect to a meter through sigrok-cli: DEVICE as sigrok-cli "
                               "takes it after -d, e.g. uni-t-ut61e-ser:conn=/dev/ttyUSB0."),
                QStringLiteral("DEVICE"));

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Fault-finding guide for the audio section of a game console's main board."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(meterOption);
}

// --help and --version answer without a display, so they are looked for before the window's
// application exists.
bool asksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

// A platform named on the command line needs no display found in the environment.
bool namesAPlatform(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return i + 1 < argc;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        harnvik::nameApplication();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        parser.showHelp(0);
    }
    if (!harnvik::displayAvailable() && !namesAPlatform(argc, argv)) {
        std::fputs("harnvik: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    std::future<void> fontConfiguration = harnvik::loadFontConfigurationAhead();
    QApplication app(argc, argv); // takes Qt's own options, such as -platform, out of the arguments
    harnvik::prepareApplication();
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "harnvik: %s See harnvik --help.\n", qPrintable(parser.errorText()));
        return usageError;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "harnvik: unexpected argument '%s'. See harnvik --help.\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return usageError;
    }

    fontConfiguration.wait();
    harnvik::Program program;
    program.start(parser.value(meterOption));
    return QApplication::exec();
}
