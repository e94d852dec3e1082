#pragma once

#include "meter/device_length.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <string_view>

class QCommandLineParser;

namespace harnvik {

// What the command line asks for, read before the application connects to a display, so that a
// usage error is named the same with or without one.
struct CommandLine {
    enum class Request : std::uint8_t { Run, Help, Version, UsageError };
    Request request = Request::Run;
    QString meterDevice;        // --meter DEVICE, empty without it
    QString error;              // for a usage error, in words
    bool namesPlatform = false; // -platform NAME, which needs no display found in the environment
    QString display;            // -display NAME: the X display Qt opens instead of DISPLAY's
};

using meter::maxMeterDeviceLength;

// `arguments` as main received them, the program's name first. Qt's own options (-platform NAME,
// -style NAME, -reverse…) are passed over with their values: QApplication takes them itself.
CommandLine readCommandLine(const QStringList& arguments);

// The keys a newcomer needs first, as --help lists them: the object name of the guide's action that
// has the key (its test holds the two together), the key as QKeySequence's portable text, and what
// it does. The rest are in the guide's context menu, beside their entries, and in the help (F1).
struct MainKey {
    std::string_view action;
    std::string_view keys;
    std::string_view what;
};
std::span<const MainKey> mainKeys();

// Our options, for --help and --version.
void describeOptions(QCommandLineParser& parser);

} // namespace harnvik
