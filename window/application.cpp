#include "window/application.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#if HARNVIK_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace harnvik {

namespace {

// The window follows Windows conventions: the prompt line asks for "MS Sans Serif" and everything
// else for the dialog font. Where those faces are missing, these stand in; their widths were
// checked against every caption (see the window tests).
constexpr auto promptFace = "MS Sans Serif";
constexpr auto promptSubstitute = "Liberation Sans";
constexpr int promptPixelSize = 16; // 12 points at 96 dots per inch
constexpr auto dialogFace = "MS Shell Dlg 2";
constexpr auto dialogSubstitute = "Liberation Sans Narrow";
constexpr int dialogPixelSize = 12;

} // namespace

void nameApplication() {
    QCoreApplication::setOrganizationName(applicationName); // settings go to Harnvik/Harnvik.conf
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setApplicationVersion(applicationVersion);
}

void prepareApplication() {
    nameApplication();
    QFont::insertSubstitution(promptFace, promptSubstitute);
    QFont::insertSubstitution(dialogFace, dialogSubstitute);
    if (QStyle* style = QStyleFactory::create("Windows")) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QApplication::setFont(dialogFont());
}

QFont dialogFont() {
    QFont font(dialogFace);
    font.setPixelSize(dialogPixelSize);
    return font;
}

QFont promptFont() {
    QFont font(promptFace);
    font.setPixelSize(promptPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

std::future<void> loadFontConfigurationAhead() {
#if HARNVIK_HAS_FONTCONFIG
    // FcInit loads the configuration Qt's font database then uses; a second call does nothing.
    return std::async(std::launch::async, [] { FcInit(); });
#else
    return std::async(std::launch::deferred, [] {});
#endif
}

bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // X11 or Wayland: without either, Qt would abort with a long message.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true; // Windows and macOS always have their desktop
#endif
}

} // namespace harnvik
