#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace harnvik {

// The sizes the whole program can be shown at, as QT_SCALE_FACTOR scales it: the first is Qt's own.
inline constexpr std::array<double, 4> programSizes{1.0, 1.25, 1.5, 2.0};
static_assert(programSizes.size() == 4);

// Every choice the program remembers between runs, each with its default, kept in the settings
// file (~/.config/Harnvik/Harnvik.conf on Linux). A settings file that exists and is not a regular
// file, after following links (a named pipe would hang the start), is neither read nor written:
// the defaults hold for this run, and what is chosen in it is kept until it ends.
class Settings {
public:
    // The device last connected to with Connect in the meter window.
    static QString lastDevice();
    static void setLastDevice(const QString& device);
    // Whether the guide connects to the last device when it starts.
    static bool connectAtStart();
    static void setConnectAtStart(bool on);
    // The capture tones, on unless turned off.
    static bool sound();
    static void setSound(bool on);
    // Capture steady readings by themselves.
    static bool handsFree();
    static void setHandsFree(bool on);
    // The capture key as the file holds it: text, a list where it held "a, b", invalid when none.
    // Its check is the capture key's own.
    static QVariant captureKey();
    static void setCaptureKey(const QString& portableText);
    // The known-good boards' reports last chosen to compare with, as paths.
    static QStringList knownGoodFiles();
    static void setKnownGoodFiles(const QStringList& files);

    // The size chosen for the whole program, which applies from the next start: one of programSizes,
    // and the first for anything else the file holds.
    static double size();
    static void setSize(double size);

    // Who measures, kept with every visit in the history: the bench (the host's name until it is
    // named), the technician and the shop.
    static QString bench();
    static void setBench(const QString& name);
    static QString technician();
    static void setTechnician(const QString& name);
    static QString shop();
    static void setShop(const QString& name);

    static QString fileName();
    // Why the settings file is not used in this run, in words; empty when it is.
    static QString problem();
    // Every use goes to this file from now on; an empty name goes back to the user's own.
    static void useFile(const QString& fileName);
};

} // namespace harnvik
