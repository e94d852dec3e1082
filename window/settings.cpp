#include "window/settings.h"

#include "window/regular_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariantMap>

#include <array>
#include <cstdint>

namespace harnvik {

namespace {

enum class Key : std::uint8_t { LastDevice, ConnectAtStart, Sound, HandsFree, CaptureKey };

struct KeyRow {
    Key key;
    const char* name;
    bool flagByDefault; // a flag's default; the texts' default is empty
};

constexpr std::array<KeyRow, 5> keys{{
    {Key::LastDevice, "meter/lastDevice", false},
    {Key::ConnectAtStart, "meter/connectAtStart", false},
    {Key::Sound, "meter/sound", true},
    {Key::HandsFree, "meter/handsFree", false},
    {Key::CaptureKey, "meter/captureKey", false},
}};
static_assert(keys.size() == 5);

constexpr const KeyRow& row(Key key) {
    return keys.at(static_cast<std::size_t>(key));
}

struct SettingsState {
    QString chosenFile;  // the tests' own; empty for the user's
    QVariantMap thisRun; // what is chosen while the file is refused
};

SettingsState& state() {
    static SettingsState settingsState;
    return settingsState;
}

// Looked at before every use, as a file can be put in the settings file's place while the program
// runs; a stat opens nothing.
QString refusalOf(const QString& file) {
    const QFileInfo info(file);
    if (!(info.exists() || info.isSymLink()) || isRegularFile(file))
        return {};
    return QStringLiteral("The settings file \u2068%1\u2069 is not a regular file: it is neither read nor "
                          "written, and the defaults hold for this run.")
        .arg(file);
}

QVariant read(Key key) {
    const QString file = Settings::fileName();
    if (!refusalOf(file).isEmpty())
        return state().thisRun.value(QLatin1StringView(row(key).name));
    return QSettings(file, QSettings::IniFormat).value(QLatin1StringView(row(key).name));
}

void write(Key key, const QVariant& value) {
    const QString file = Settings::fileName();
    if (!refusalOf(file).isEmpty()) {
        state().thisRun.insert(QLatin1StringView(row(key).name), value);
        return;
    }
    QSettings(file, QSettings::IniFormat).setValue(QLatin1StringView(row(key).name), value);
}

// Exactly `true` or `false`, as QSettings writes it. Anything else (a hand edit, a damaged file) is
// the default: "maybe" must not connect, nor "garbage" capture by itself.
bool readFlag(Key key) {
    const QVariant value = read(key);
    // Set in this run, the value is still the bool it was set as; read from the file, it is text.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1StringView("true"))
            return true;
        if (text == QLatin1StringView("false"))
            return false;
    }
    return row(key).flagByDefault;
}

} // namespace

QString Settings::lastDevice() {
    return read(Key::LastDevice).toString();
}

void Settings::setLastDevice(const QString& device) {
    write(Key::LastDevice, device);
}

bool Settings::connectAtStart() {
    return readFlag(Key::ConnectAtStart);
}

void Settings::setConnectAtStart(bool on) {
    write(Key::ConnectAtStart, on);
}

bool Settings::sound() {
    return readFlag(Key::Sound);
}

void Settings::setSound(bool on) {
    write(Key::Sound, on);
}

bool Settings::handsFree() {
    return readFlag(Key::HandsFree);
}

void Settings::setHandsFree(bool on) {
    write(Key::HandsFree, on);
}

QVariant Settings::captureKey() {
    return read(Key::CaptureKey);
}

void Settings::setCaptureKey(const QString& portableText) {
    write(Key::CaptureKey, portableText);
}

// Where QSettings keeps an application's settings: the organisation's folder, the application's
// file.
QString Settings::fileName() {
    if (!state().chosenFile.isEmpty())
        return state().chosenFile;
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

QString Settings::problem() {
    return refusalOf(fileName());
}

void Settings::useFile(const QString& fileName) {
    state() = SettingsState{fileName, {}};
}

} // namespace harnvik
