/*
 * Puts the remembered program size into QT_SCALE_FACTOR before the application starts, and builds
 * a "Size" menu whose checkable choices store a new size in the settings. useRememberedSize must
 * run first: it records in a flag shared with the menu whether the environment had already set the
 * variable, and each choice's message depends on that flag.
 */
#include "window/program_size.h"

#include "core/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace harnvik {

namespace {

constexpr auto scaleVariable = "QT_SCALE_FACTOR";

// Whether QT_SCALE_FACTOR came from where the program was started, rather than from its settings.
bool& sizeSetOutside() {
    static bool outside = false;
    return outside;
}

} // namespace

void useRememberedSize() {
    if (qEnvironmentVariableIsSet(scaleVariable)) {
        sizeSetOutside() = true;
        return;
    }
    // When the remembered size equals the first of programSizes, the variable stays unset; any
    // other size, say 1.25, is written as the text "1.25".
    if (const double size = Settings::size(); size != programSizes.front())
        qputenv(scaleVariable, QByteArray::number(size));
}

QString sizeName(double size) {
    return QString::number(size) + QChar(0x00D7);
}

QAction* makeSizeAction(QWidget& guide, const std::function<void(const QString&)>& say) {
    auto* entry = new QAction(QStringLiteral("Size"), &guide);
    entry->setObjectName(QStringLiteral("sizeAction"));
    auto* sizes = new QMenu(&guide);
    sizes->setObjectName(QStringLiteral("sizeMenu"));
    entry->setMenu(sizes);
    // A QActionGroup is exclusive by default, so checking one size unchecks the one checked
    // before.
    auto* group = new QActionGroup(sizes);
    const double remembered = Settings::size();
    for (const double size : programSizes) {
        QAction* choice = sizes->addAction(sizeName(size));
        // The name counts hundredths: 1.25 gives "size125Action".
        choice->setObjectName(QStringLiteral("size%1Action").arg(QString::number(size * 100)));
        choice->setCheckable(true);
        choice->setChecked(size == remembered);
        group->addAction(choice);
        // The choice is only stored: the running program keeps its size until it is started again.
        QObject::connect(choice, &QAction::triggered, &guide, [size, say] {
            Settings::setSize(size);
            say(sizeSetOutside()
                    ? QStringLiteral("The size applies at the next start without QT_SCALE_FACTOR, "
                                     "which sets it now.")
                    : QStringLiteral("The size applies at the next start."));
        });
    }
    return entry;
}

} // namespace harnvik
