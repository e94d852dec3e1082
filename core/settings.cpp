#include "core/settings.h"

#include "core/regular_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cstdint>

namespace harnvik {

namespace {

enum class SettingKey : std::uint8_t {
    LastDevice,
    ConnectAtStart,
    Sound,
    HandsFree,
    CaptureKey,
    KnownGoodFiles,
    Size,
    Bench,
    Technician,
    Shop
};

struct SettingRow {
    SettingKey key;
    const char* name;
    bool flagByDefault; // a flag's default; the texts' default is empty
};

constexpr std::array<SettingRow, 10> settingKeys{{
    {SettingKey::LastDevice, "meter/lastDevice", false},
    {SettingKey::ConnectAtStart, "meter/connectAtStart", false},
    {SettingKey::Sound, "meter/sound", true},
    {SettingKey::HandsFree, "meter/handsFree", false},
    {SettingKey::CaptureKey, "meter/captureKey", false},
    {SettingKey::KnownGoodFiles, "table/knownGoodFiles", false},
    {SettingKey::Size, "window/size", false},
    {SettingKey::Bench, "history/bench", false},
    {SettingKey::Technician, "history/technician", false},
    {SettingKey::Shop, "history/shop", false},
}};
static_assert(settingKeys.size() == 10);

// Each row where its key's number points.
constexpr bool rowsInKeyOrder() {
    for (std::size_t at = 0; at < settingKeys.size(); ++at) {
        if (static_cast<std::size_t>(settingKeys.at(at).key) != at)
            return false;
    }
    return true;
}
static_assert(rowsInKeyOrder());

constexpr const SettingRow& settingRow(SettingKey key) {
    return settingKeys.at(static_cast<std::size_t>(key));
}

struct SettingsFileState {
    QString chosenFile;  // the tests' own; empty for the user's
    QVariantMap thisRun; // what is chosen while the file is refused
};

SettingsFileState& settingsFileState() {
    static SettingsFileState fileState;
    return fileState;
}

// Looked at before every use, as a file can be put in the settings file's place while the program
// runs; a stat opens nothing.
QString settingsRefusal(const QString& file) {
    const QFileInfo info(file);
    if (!(info.exists() || info.isSymLink()) || isRegularFile(file))
        return {};
    return QStringLiteral("The settings file \u2068%1\u2069 is not a regular file: it is neither read nor "
                          "written, and the defaults hold for this run.")
        .arg(file);
}

QVariant readSetting(SettingKey key) {
    const QString file = Settings::fileName();
    if (!settingsRefusal(file).isEmpty())
        return settingsFileState().thisRun.value(QLatin1StringView(settingRow(key).name));
    return QSettings(file, QSettings::IniFormat).value(QLatin1StringView(settingRow(key).name));
}

void writeSetting(SettingKey key, const QVariant& value) {
    const QString file = Settings::fileName();
    if (!settingsRefusal(file).isEmpty()) {
        settingsFileState().thisRun.insert(QLatin1StringView(settingRow(key).name), value);
        return;
    }
    QSettings(file, QSettings::IniFormat).setValue(QLatin1StringView(settingRow(key).name), value);
}

// Exactly `true` or `false`, as QSettings writes it. Anything else (a hand edit, a damaged file) is
// the default: "maybe" must not connect, nor "garbage" capture by itself.
bool readFlagSetting(SettingKey key) {
    const QVariant value = readSetting(key);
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
    return settingRow(key).flagByDefault;
}

} // namespace

QString Settings::lastDevice() {
    return readSetting(SettingKey::LastDevice).toString();
}

void Settings::setLastDevice(const QString& device) {
    writeSetting(SettingKey::LastDevice, device);
}

bool Settings::connectAtStart() {
    return readFlagSetting(SettingKey::ConnectAtStart);
}

void Settings::setConnectAtStart(bool on) {
    writeSetting(SettingKey::ConnectAtStart, on);
}

bool Settings::sound() {
    return readFlagSetting(SettingKey::Sound);
}

void Settings::setSound(bool on) {
    writeSetting(SettingKey::Sound, on);
}

bool Settings::handsFree() {
    return readFlagSetting(SettingKey::HandsFree);
}

void Settings::setHandsFree(bool on) {
    writeSetting(SettingKey::HandsFree, on);
}

QVariant Settings::captureKey() {
    return readSetting(SettingKey::CaptureKey);
}

void Settings::setCaptureKey(const QString& portableText) {
    writeSetting(SettingKey::CaptureKey, portableText);
}

// A list as QSettings gives it back: one text alone comes as a text.
QStringList Settings::knownGoodFiles() {
    const QVariant value = readSetting(SettingKey::KnownGoodFiles);
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList{value.toString()};
    return value.toStringList();
}

void Settings::setKnownGoodFiles(const QStringList& files) {
    writeSetting(SettingKey::KnownGoodFiles, files);
}

// Exactly one of the sizes offered, as written: a hand edit of "3" or "1,5" is the first size.
double Settings::size() {
    bool number = false;
    const double size = readSetting(SettingKey::Size).toString().toDouble(&number);
    return number && std::ranges::find(programSizes, size) != programSizes.end() ? size
                                                                                 : programSizes.front();
}

void Settings::setSize(double size) {
    writeSetting(SettingKey::Size, QString::number(size));
}

// The bench is the host's name until it is named.
QString Settings::bench() {
    const QString bench = readSetting(SettingKey::Bench).toString().trimmed();
    return bench.isEmpty() ? QSysInfo::machineHostName() : bench;
}

void Settings::setBench(const QString& name) {
    writeSetting(SettingKey::Bench, name.trimmed());
}

QString Settings::technician() {
    return readSetting(SettingKey::Technician).toString().trimmed();
}

void Settings::setTechnician(const QString& name) {
    writeSetting(SettingKey::Technician, name.trimmed());
}

QString Settings::shop() {
    return readSetting(SettingKey::Shop).toString().trimmed();
}

void Settings::setShop(const QString& name) {
    writeSetting(SettingKey::Shop, name.trimmed());
}

// Where QSettings keeps an application's settings: the organisation's folder, the application's
// file.
QString Settings::fileName() {
    if (!settingsFileState().chosenFile.isEmpty())
        return settingsFileState().chosenFile;
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

QString Settings::problem() {
    return settingsRefusal(fileName());
}

void Settings::useFile(const QString& fileName) {
    settingsFileState() = SettingsFileState{fileName, {}};
}

} // namespace harnvik
