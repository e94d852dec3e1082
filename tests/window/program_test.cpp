#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace harnvik;

namespace {

// A menu's entries as a technician sees them: the text, then the shortcut where the menu shows one,
// "(off)" for an entry that cannot be chosen now, and "-" for a separator.
QStringList entriesOf(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            entries << QStringLiteral("-");
            continue;
        }
        QString entry = action->text();
        if (action->isShortcutVisibleInContextMenu() && !action->shortcut().isEmpty())
            entry += u'\t' + action->shortcut().toString(QKeySequence::NativeText);
        if (!action->isEnabled())
            entry += QStringLiteral(" (off)");
        entries << entry;
    }
    return entries;
}

// Right-clicks the control and returns the entries of the menu that opens, which is then closed;
// nothing when no menu opens while the test waits.
QStringList menuOnRightClick(QWidget& control) {
    QStringList entries;
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr && waited.elapsed() < testing::conditionWaitMs)
            return;
        watch.stop();
        if (menu != nullptr) {
            entries = entriesOf(*menu);
            menu->close();
        }
    });
    watch.start(10);
    const QPoint at(control.width() / 2, control.height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, control.mapToGlobal(at));
    QApplication::sendEvent(&control, &click);
    // The guide's menu runs its own event loop inside sendEvent; a field's edit menu pops up after.
    const bool watched =
        QTest::qWaitFor([&watch] { return !watch.isActive(); }, testing::conditionWaitMs + 1000);
    return watched ? entries : QStringList();
}

} // namespace

// The program's parts wired together: the guide's context menu is one list in one order.
class ProgramTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    // Settings of this test alone: a capture key chosen by a test running beside this one must not
    // reach the menu.
    void init() {
        settings.emplace();
        QVERIFY(startProgram());
    }

    void cleanup() { program.reset(); }

    // The report's entries, the board table's, the meter's, and About last, each with its shortcut, wherever
    // outside the fields the guide is right-clicked.
    void theContextMenuListsThePartsInOrder_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("the prompt line") << QStringLiteral("Information");
        QTest::newRow("the board's picture") << QStringLiteral("Picture1");
        QTest::newRow("a frame") << QStringLiteral("Frame1");
    }

    void theContextMenuListsThePartsInOrder() {
        QFETCH(QString, control);
        const QStringList expected{
            QStringLiteral("Save report…\tCtrl+S"),
            QStringLiteral("Open report…\tCtrl+O"),
            QStringLiteral("Print…\tCtrl+P"),
            QStringLiteral("Clear readings…\tCtrl+N"),
            QStringLiteral("-"),
            QStringLiteral("Board table…\tCtrl+T"),
            QStringLiteral("Next pin out of range\tF3"),
            QStringLiteral("Next pin not measured\tF4"),
            QStringLiteral("Compare with known-good boards…"),
            QStringLiteral("-"),
            QStringLiteral("Meter…\tCtrl+M"),
            QStringLiteral("Capture the meter's reading\tF2"),
            QStringLiteral("Cancel the waiting capture\tEsc (off)"),
            QStringLiteral("-"),
            QStringLiteral("About Harnvik"),
        };
        QCOMPARE(menuOnRightClick(*testing::findControl(*guide, control)), expected);
    }

    // A reading field keeps its own edit menu, with nothing of the guide's in it.
    void aFieldKeepsItsOwnMenu() {
        const QStringList entries = menuOnRightClick(*field("IC503_7"));
        QVERIFY2(entries.filter(QStringLiteral("Undo")).size() == 1, qPrintable(entries.join(u'|')));
        QVERIFY2(entries.filter(QStringLiteral("Save report")).isEmpty(), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.filter(QStringLiteral("About")).isEmpty(), qPrintable(entries.join(u'|')));
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
