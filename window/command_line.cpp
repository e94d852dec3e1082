/*
 * Separates the arguments Qt reads itself from the program's own, then parses the program's own to
 * choose between help, version, a usage error and a normal run with an optional meter device.
 * readCommandLine walks the list once. It passes over each Qt option and any value that option
 * takes, noting -platform and the last separate -display value. It gives what remains to a
 * QCommandLineParser set up by describeOptions. The help text is built from the same key table
 * that mainKeys returns, so both list the same eight keys.
 */
#include "window/command_line.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <string_view>

namespace harnvik {

namespace {

// The options that QApplication and its platform plugins read on their own, as Qt 6 documents them.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
// Matched by exact name once the dashes and any =value are removed; takesValue decides whether the
// next argument is swallowed as the option's value.
constexpr std::array qtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},
    QtOption{"session", true},
    QtOption{"style", true},
    QtOption{"stylesheet", true},
    QtOption{"display", true},
    QtOption{"geometry", true},
    QtOption{"name", true},
    QtOption{"title", true},
    QtOption{"visual", true},
    QtOption{"qmljsdebugger", false},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
    QtOption{"sync", false},
    QtOption{"testability", false},
};
// Counts the entries; a row added or removed must change this number too.
static_assert(qtOptions.size() == 22);

// Qt takes its options with one dash or two, and a few of them as "-name=value".
const QtOption* qtOptionOf(const QString& argument, bool& valueAttached) {
    if (!argument.startsWith(u'-'))
        return nullptr;
    // Both '-style' and '--style' give 'style'; '---style' leaves '-style', which matches nothing.
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    // Set only for arguments that start with a dash, so the caller starts it at false.
    // '--display=:1' gives the name 'display' with valueAttached true.
    valueAttached = equals >= 0;
    if (valueAttached)
        name.truncate(equals);
    const std::string latin = name.toStdString();
    const auto* option = std::ranges::find(qtOptions, std::string_view(latin), &QtOption::name);
    return option == qtOptions.end() ? nullptr : option;
}

const QCommandLineOption meterOption(
    QStringLiteral("meter"),
    QStringLiteral("Connect to a meter through sigrok-cli for this run: DEVICE as sigrok-cli takes it "
                   "after -d, e.g. uni-t-ut61e-ser:conn=/dev/ttyUSB0; or \"practice\" for the practice "
                   "meter, which needs no instrument."),
    QStringLiteral("DEVICE"));

constexpr std::array mainKeyRows{
    MainKey{"helpAction", "F1", "the keys and where everything is"},
    MainKey{"saveReportAction", "Ctrl+S", "save a report of the repair (PDF or CSV)"},
    MainKey{"openReportAction", "Ctrl+O", "open a CSV report saved by Harnvik"},
    MainKey{"boardTableAction", "Ctrl+T", "the board table: every pin at a glance"},
    MainKey{"meterAction", "Ctrl+M", "the meter window"},
    MainKey{"captureAction", "F2", "capture the meter's next steady reading into the selected pin"},
    MainKey{"nextOutOfRangeAction", "F3", "select the next pin out of range"},
    MainKey{"nextNotMeasuredAction", "F4", "select the next pin not measured"},
};
static_assert(mainKeyRows.size() == 8);

// Each key is padded to six characters and left-aligned by the negative field width: 'F1' becomes
// 'F1' followed by four spaces.
QString describeProgram() {
    QString text = QStringLiteral(
        "Fault-finding guide for the audio section of a game console's main board.\n\nMain keys:\n");
    for (const MainKey& key : mainKeyRows)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QLatin1StringView(key.keys.data(), static_cast<qsizetype>(key.keys.size())), -6)
                    .arg(QLatin1StringView(key.what.data(), static_cast<qsizetype>(key.what.size())));
    text += QStringLiteral("Everything else is in the right-click menu: right-click anywhere in the guide "
                           "outside the fields.");
    return text;
}

} // namespace

std::span<const MainKey> mainKeys() {
    return mainKeyRows;
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(describeProgram());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(meterOption);
}

CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine result;
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool valueAttached = false;
        // Argument 0 is the program's name: it always goes to ours, where QCommandLineParser
        // expects it.
        const QtOption* qt = i == 0 ? nullptr : qtOptionOf(arguments[i], valueAttached);
        if (qt == nullptr) {
            ours << arguments[i];
            continue;
        }
        if (qt->name == "platform")
            result.namesPlatform = true;
        // A separate value is skipped so that it is not read as one of our positional arguments:
        // in '-style Windows --meter practice', 'Windows' is passed over.
        if (qt->takesValue && !valueAttached) {
            if (++i == arguments.size()) {
                result.request = CommandLine::Request::UsageError;
                // The option is the last argument here, so arguments.back() names it.
                result.error = QStringLiteral("Missing value after '%1'.").arg(arguments.back());
                return result;
            }
            // Qt's X platform takes the display's name only as the next argument, the last one given.
            if (qt->name == "display")
                result.display = arguments[i];
        }
    }

    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(ours)) {
        result.request = CommandLine::Request::UsageError;
        result.error = parser.errorText();
    } else if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        result.request = CommandLine::Request::Help;
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.request = CommandLine::Request::Version;
    } else if (!parser.positionalArguments().isEmpty()) {
        result.request = CommandLine::Request::UsageError;
        result.error =
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
    } else if (const QString device = parser.value(meterOption); device.size() > maxMeterDeviceLength) {
        // Cut, it would name another device, or none.
        result.request = CommandLine::Request::UsageError;
        result.error = QStringLiteral("The --meter value has %1 characters; a device has at most %2.")
                           .arg(device.size())
                           .arg(maxMeterDeviceLength);
    } else {
        result.meterDevice = device;
    }
    return result;
}

} // namespace harnvik
