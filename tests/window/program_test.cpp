#include "core/dialogs.h"
#include "core/settings.h"
#include "history/history_file.h"
#include "history/history_keeper.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"
#include "window/command_line.h"
#include "window/help_window.h"
#include "window/passing_note.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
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

// The help's lines of one group as "what<TAB>keys", a submenu's entries after their own, indented.
QStringList linesOf(const HelpGroup& group) {
    QStringList lines;
    const auto add = [&lines](const HelpLine& line, const QString& indent, const auto& addWithin) -> void {
        lines << indent + line.what + (line.keys.isEmpty() ? QString() : u'\t' + line.keys);
        for (const HelpLine& within : line.within)
            addWithin(within, indent + QStringLiteral("  "), addWithin);
    };
    for (const HelpLine& line : group.lines)
        add(line, QString(), add);
    return lines;
}

QAction* actionNamed(const QWidget& guide, const QString& name) {
    for (QAction* action : guide.actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

constexpr auto whereEverythingIs = "Right-click for reports, the meter and the board table; F1 for the keys.";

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
            QStringLiteral("Bench and technician…"),
            QStringLiteral("-"),
            QStringLiteral("Size"),
            QStringLiteral("Keys and where everything is…\tF1"),
            QStringLiteral("About Harnvik"),
        };
        QCOMPARE(menuOnRightClick(*testing::findControl(*guide, control)), expected);
    }

    // F1 opens the help in a window of its own: every entry of the context menu with its key, in the
    // menu's order, read from the same actions, so that a key changed since is shown as it is now.
    void f1ListsEveryEntryAndKey() {
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide));
        const QAction* capture = actionNamed(*guide, QStringLiteral("captureAction"));
        QVERIFY(capture != nullptr);
        QTest::keyClick(guide->focusWidget() != nullptr ? guide->focusWidget() : guide, Qt::Key_F1);
        auto* help = static_cast<HelpWindow*>(guide->findChild<QWidget*>(QStringLiteral("helpWindow")));
        QVERIFY(help != nullptr);
        QTRY_VERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        QStringList menu = menuOnRightClick(*testing::findControl(*guide, QStringLiteral("Information")));
        menu.removeAll(QStringLiteral("-"));
        menu.replaceInStrings(QStringLiteral(" (off)"), QString());
        const int size = static_cast<int>(menu.indexOf(QStringLiteral("Size")));
        QVERIFY(size >= 0);
        for (const QString& choice :
             {QStringLiteral("2×"), QStringLiteral("1.5×"), QStringLiteral("1.25×"), QStringLiteral("1×")})
            menu.insert(size + 1, QStringLiteral("  ") + choice);
        QCOMPARE(help->groups().front().heading,
                 QStringLiteral("Right-click the guide anywhere outside the fields:"));
        QCOMPARE(linesOf(help->groups().front()), menu);
        QCOMPARE(help->groups().back().heading, QStringLiteral("In the reading fields:"));
        QCOMPARE(help->groups().size(), std::size_t{2}); // every key of the guide is in its menu

        help->close();
        actionNamed(*guide, QStringLiteral("captureAction"))->setShortcut(QKeySequence(Qt::Key_F9));
        actionNamed(*guide, QStringLiteral("helpAction"))->trigger();
        QTRY_VERIFY(help->isVisible());
        QVERIFY(linesOf(help->groups().front()).contains(QStringLiteral("Capture the meter's reading\tF9")));
    }

    // --help names the keys the guide has: each of its keys is the shortcut of the action it names.
    void theHelpOptionNamesTheGuidesKeys() {
        for (const MainKey& key : mainKeys()) {
            const QString name =
                QString::fromLatin1(key.action.data(), static_cast<qsizetype>(key.action.size()));
            const QAction* action = actionNamed(*guide, name);
            QVERIFY2(action != nullptr, qPrintable(name));
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText),
                     QString::fromLatin1(key.keys.data(), static_cast<qsizetype>(key.keys.size())));
        }
    }

    // A start with no readings says where everything is, once, in passing; one with readings says
    // nothing.
    void aStartWithNoReadingsSaysWhereEverythingIs() {
        QCOMPARE(program->passingNote().line(), QLatin1StringView(whereEverythingIs));
        QVERIFY(program->passingNote().isVisible());
        program.reset();
        program = std::make_unique<Program>();
        guide = &program->guide();
        program->board().type(measurementPoints[0], QStringLiteral("3.6"));
        program->start();
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QCOMPARE(program->passingNote().line(), QString());
        QVERIFY(!program->passingNote().isVisible());
    }

    // A size chosen is remembered for the next start, which applies it (see size_end_to_end.sh), and
    // the choice says so; the menu shows the size remembered.
    void aSizeChosenIsRememberedForTheNextStart_data() {
        QTest::addColumn<double>("size");
        for (const double size : programSizes)
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void aSizeChosenIsRememberedForTheNextStart() {
        QFETCH(double, size);
        const QString name = QStringLiteral("size%1Action").arg(QString::number(size * 100));
        auto* choice = guide->findChild<QAction*>(name);
        QVERIFY2(choice != nullptr, qPrintable(name));
        QCOMPARE(choice->text(), QString::number(size) + QStringLiteral("×"));
        choice->trigger();
        QCOMPARE(Settings::size(), size);
        QCOMPARE(QSettings(Settings::fileName(), QSettings::IniFormat).value(QStringLiteral("window/size")),
                 QVariant(QString::number(size)));
        QCOMPARE(program->passingNote().line(), QStringLiteral("The size applies at the next start."));
        QVERIFY(startProgram());
        QVERIFY(guide->findChild<QAction*>(name)->isChecked());
    }

    // A size the file holds that is none of those offered is the first, 1×.
    void aDamagedSizeIsTheFirst_data() {
        QTest::addColumn<QVariant>("held");
        QTest::addColumn<double>("size");
        QTest::newRow("garbage") << QVariant(QStringLiteral("garbage")) << 1.0;
        QTest::newRow("not offered") << QVariant(QStringLiteral("3")) << 1.0;
        QTest::newRow("a decimal comma") << QVariant(QStringLiteral("1,5")) << 1.0;
        QTest::newRow("negative") << QVariant(QStringLiteral("-2")) << 1.0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("nan")) << 1.0;
        QTest::newRow("empty") << QVariant(QString()) << 1.0;
        QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("2"), QStringLiteral("2")}) << 1.0;
        QTest::newRow("offered") << QVariant(QStringLiteral("1.25")) << 1.25;
    }

    void aDamagedSizeIsTheFirst() {
        QFETCH(QVariant, held);
        QFETCH(double, size);
        QSettings(Settings::fileName(), QSettings::IniFormat).setValue(QStringLiteral("window/size"), held);
        QCOMPARE(Settings::size(), size);
    }

    // A reading field keeps its own edit menu, with nothing of the guide's in it.
    // A reading typed is kept in the bench's history without a save, with who measured as named in
    // the bench's dialog, which applies to the visit under way.
    void aReadingIsKeptInTheHistoryWithWhoMeasured() {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             QStringLiteral("/history.sqlite");
        QTest::keyClicks(field("IC503_7"), QStringLiteral("3.58"));
        QVERIFY(!program->history().visitId().isEmpty());

        auto* bench = guide->findChild<QAction*>(QStringLiteral("benchAction"));
        QVERIFY(bench != nullptr);
        answerNextDialog([](QDialog& dialog) {
            auto* technician = dialog.findChild<QLineEdit*>(QStringLiteral("technician"));
            QVERIFY(technician != nullptr);
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("bench"))->text(),
                     QSysInfo::machineHostName());
            technician->setText(QStringLiteral("  Ada "));
            QTest::keyClick(technician, Qt::Key_Return);
        });
        bench->trigger();
        QCOMPARE(Settings::technician(), QStringLiteral("Ada"));

        const QString visit = program->history().visitId();
        program.reset(); // the end hands over what is gathered
        HistoryOpening opening = HistoryFile::open(path, false);
        QVERIFY2(opening.file, qPrintable(opening.problem));
        const std::optional<HistoryVisit> kept = opening.file->visit(visit);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->technician, QStringLiteral("Ada"));
        QCOMPARE(kept->bench, QSysInfo::machineHostName());
        QCOMPARE(opening.file->latestReadings(visit).at(0).text, QStringLiteral("3.58"));
    }

    void aFieldKeepsItsOwnMenu() {
        const QStringList entries = menuOnRightClick(*field("IC503_7"));
        QVERIFY2(entries.filter(QStringLiteral("Undo")).size() == 1, qPrintable(entries.join(u'|')));
        QVERIFY2(entries.filter(QStringLiteral("Save report")).isEmpty(), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.filter(QStringLiteral("About")).isEmpty(), qPrintable(entries.join(u'|')));
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
