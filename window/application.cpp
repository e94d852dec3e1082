#include "window/application.h"

#include <QApplication>
#include <QList>
#include <QMessageLogContext>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler earlierHandler = nullptr;
QList<HeldMessage> heldMessages;
QString displayOnCommandLine;

bool heldMessageSays(QLatin1StringView words) {
    return std::ranges::any_of(heldMessages, [words](const HeldMessage& held) {
        return held.text.contains(words, Qt::CaseInsensitive);
    });
}

// The display Qt could not reach, by the platform that said so; empty when none did.
QString unreachableDisplay() {
    if (heldMessageSays(QLatin1StringView("connect to display")))
        return displayOnCommandLine.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayOnCommandLine;
    if (heldMessageSays(QLatin1StringView("wl_display")))
        return qEnvironmentVariable("WAYLAND_DISPLAY");
    return {};
}

void handleStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.append({type, context.category, text});
        return;
    }
    const QString display = unreachableDisplay();
    if (display.isEmpty())
        std::fprintf(stderr, "harnvik: cannot open the window: %s\n", qPrintable(text.section(u'\n', 0, 0)));
    else
        std::fprintf(stderr, "harnvik: cannot connect to display %s\n", qPrintable(display));
    std::fflush(stderr);
    std::_Exit(1); // nothing of the program has started yet that would need tidying up
}

} // namespace

void sayWhenTheDisplayCannotBeOpened(const QString& namedDisplay) {
    displayOnCommandLine = namedDisplay;
    earlierHandler = qInstallMessageHandler(handleStartUpMessage);
}

void displayOpened() {
    qInstallMessageHandler(earlierHandler);
    for (const HeldMessage& message : std::exchange(heldMessages, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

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

QPoint placeOnScreen(const QRect& available, const QSize& size) {
    const auto start = [](int areaStart, int areaLength, int length) {
        return length <= areaLength ? areaStart + (areaLength - length) / 2 : areaStart;
    };
    return {start(available.left(), available.width(), size.width()),
            start(available.top(), available.height(), size.height())};
}

QPoint placeAfterOthers(const QRect& available, const QSize& size, int othersRunning) {
    const QPoint centred = placeOnScreen(available, size);
    const int offset = offsetPerOtherGuide * std::max(othersRunning, 0);
    const auto moved = [offset](int start, int areaEnd, int length) {
        return std::max(start, std::min(start + offset, areaEnd - length));
    };
    return {moved(centred.x(), available.left() + available.width(), size.width()),
            moved(centred.y(), available.top() + available.height(), size.height())};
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
