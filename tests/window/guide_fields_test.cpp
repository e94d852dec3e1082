// The guide's reading fields as a technician reads them: a reading wider than its field shows its
// start and looks cut, whichever way it came there.
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/program_fixture.h"
#include "window/application.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace harnvik;

namespace {

QImage grabbed(QWidget& widget) {
    QImage image = widget.grab().toImage();
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_RGB32);
}

// How a field looks to a plain line edit of the same size, font and colours showing the text from its
// start: what the eye compares the field with.
QImage plainLook(const QLineEdit& field, const QString& text) {
    QLineEdit plain(field.parentWidget());
    plain.setGeometry(field.geometry());
    plain.setPalette(field.palette());
    plain.setText(text);
    plain.setCursorPosition(0);
    return grabbed(plain);
}

// Text, not the face: far enough from the face's colour.
bool isInk(QRgb pixel, QRgb face) {
    return std::abs(qRed(pixel) - qRed(face)) + std::abs(qGreen(pixel) - qGreen(face)) +
               std::abs(qBlue(pixel) - qBlue(face)) >
           150;
}

bool columnsEqual(const QImage& a, const QImage& b, int column) {
    for (int y = 0; y < a.height(); ++y)
        if (a.pixel(column, y) != b.pixel(column, y))
            return false;
    return true;
}

// The first and last columns in which the two looks differ; -1, -1 when they are the same.
std::pair<int, int> differingColumns(const QImage& a, const QImage& b) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        if (!columnsEqual(a, b, x)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

// The ink's rows and its rightmost column within these columns, inside the field's border of 2 pixels.
struct Ink {
    int top = -1;
    int bottom = -1;
    int right = -1;
};
Ink inkIn(const QImage& look, QRgb face, int fromColumn, int toColumn) {
    Ink ink;
    for (int y = 2; y < look.height() - 2; ++y) {
        for (int x = std::max(2, fromColumn); x <= std::min(toColumn, look.width() - 3); ++x) {
            if (!isInk(look.pixel(x, y), face))
                continue;
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

} // namespace

class GuideFieldsTest : public QObject, public testing::ProgramFixture {
    Q_OBJECT

    std::optional<IsolatedSettings> settings;

    // The field takes the text as typed, then stops being edited in one of the ways it can; "set
    // unfocused" is a report's reading put into a field that does not have the focus.
    void enter(QLineEdit* edit, const QString& text, const QString& how) {
        if (how == QStringLiteral("set unfocused")) {
            guide->board().restore(*pointByField(edit->objectName().toStdString()), text, "");
            QVERIFY(!edit->hasFocus());
            return;
        }
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        QTest::keyClicks(edit, text);
        if (how == QStringLiteral("Tab")) {
            QTest::keyClick(edit, Qt::Key_Tab);
        } else { // another window takes the activation
            other.emplace();
            other->setGeometry(0, 0, 100, 100);
            other->show();
            other->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&*other, testing::conditionWaitMs));
        }
        QVERIFY(!edit->hasFocus());
    }

    std::optional<QWidget> other;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        prepareApplication();
    }

    void init() {
        settings.emplace();
        QVERIFY(startProgram());
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
    }

    void cleanup() {
        other.reset();
        program.reset();
    }

    // "12.109" in IC303 pin 1 read "2.109" on green, and "3600mV" read "00mV": a field that is not
    // being edited shows its text from the start, and where the edge cuts it, whole characters then
    // three dots on the baseline. A text that fits looks as a plain field shows it.
    void aReadingShowsFromItsStartAndLooksCut_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cut");
        for (const char* how : {"Tab", "window inactive", "set unfocused"}) {
            QTest::addRow("12.109 in IC303 pin 1, %s", how) << "IC303_1"
                                                            << "12.109" << how << true;
            QTest::addRow("3600mV, %s", how) << "IC503_1"
                                             << "3600mV" << how << true;
            QTest::addRow("a fitting 3.6, %s", how) << "IC503_2"
                                                    << "3.6" << how << false;
        }
        QTest::newRow("a long note typed as a reading") << "IC502_3"
                                                        << "0.1 V, probe slipped"
                                                        << "Tab" << true;
    }

    void aReadingShowsFromItsStartAndLooksCut() {
        QFETCH(QString, fieldName);
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(bool, cut);
        QLineEdit* edit = field(fieldName.toStdString());
        enter(edit, text, how);
        QCOMPARE(edit->text(), text);
        // The tick colours the face first.
        QTRY_VERIFY_WITH_TIMEOUT(isGreen(faceOf(edit)) || isRed(faceOf(edit)), testing::conditionWaitMs);

        const QImage shown = grabbed(*edit);
        const QImage plain = plainLook(*edit, text);
        QCOMPARE(shown.size(), plain.size());
        const auto [firstDifference, lastDifference] = differingColumns(shown, plain);
        if (!cut) {
            QCOMPARE(firstDifference, -1); // no mark, and nothing else changed
            return;
        }
        QVERIFY2(firstDifference >= 0, "a cut text looks as a plain field shows it: no mark");
        // The start: the first two characters show as a plain field shows them alone.
        const QRgb face = faceOf(edit).rgb();
        const QImage start = plainLook(*edit, text.left(2));
        const Ink startInk = inkIn(start, face, 0, start.width());
        QVERIFY(startInk.right > 0);
        QVERIFY2(firstDifference > startInk.right,
                 qPrintable(QStringLiteral("differs from column %1, the start's ink ends at %2")
                                .arg(firstDifference)
                                .arg(startInk.right)));
        // The mark: three dots low on the text's line, and no piece of a character cut by the edge.
        const Ink textInk = inkIn(plain, face, 0, firstDifference - 1);
        std::set<int> inkColumns;
        for (int y = textInk.top; y <= textInk.bottom; ++y) {
            for (int x = firstDifference; x <= lastDifference; ++x) {
                if (!isInk(shown.pixel(x, y), face))
                    continue;
                QVERIFY2(y > textInk.bottom - (textInk.bottom - textInk.top) / 4,
                         qPrintable(QStringLiteral("ink at %1,%2 above the baseline").arg(x).arg(y)));
                inkColumns.insert(x);
            }
        }
        int dots = 0;
        int previous = -2;
        for (const int x : inkColumns) {
            dots += x != previous + 1 ? 1 : 0;
            previous = x;
        }
        QCOMPARE(dots, 3);
    }

    // A reading beyond the known-good boards' limit says in the field's tooltip, and to a screen
    // reader, that it differs from them, as the board table and the report do; within the limit or
    // without anything to compare, it does not. The words follow the set chosen after the typing too.
    void aReadingThatDiffersFromTheKnownGoodBoardsSaysSo_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("chosenFirst"); // the known-good boards before the typing, else after
        QTest::addColumn<QString>("description");
        const QString range = QStringLiteral(" (expected between 2.8 V and 4.3 V)");
        const QString known = QStringLiteral("; 3.58 V on the known-good boards (3); this reads ");
        for (const bool chosenFirst : {true, false}) {
            const char* when = chosenFirst ? "chosen first" : "chosen after";
            QTest::addRow("lower beyond the limit, %s", when)
                << "IC503_7"
                << "3.16" << chosenFirst
                << "3.16: in range" + range + known + "0.42 V lower, differs from the known-good boards";
            QTest::addRow("higher beyond the limit, %s", when)
                << "IC503_7"
                << "4,2 V" << chosenFirst
                << "4,2 V: in range" + range + known + "0.62 V higher, differs from the known-good boards";
            QTest::addRow("within the limit, %s", when)
                << "IC503_7"
                << "3.59" << chosenFirst
                << "3.59: in range" + range + known + "0.01 V higher, within the limit";
            QTest::addRow("the same, %s", when)
                << "IC503_7"
                << "3580 mV" << chosenFirst << "3580 mV: in range" + range + known + "the same";
            QTest::addRow("no reading, %s", when)
                << "IC503_7"
                << "probe slipped" << chosenFirst << "probe slipped: not a reading" + range;
            QTest::addRow("no known-good value for the pin, %s", when)
                << "IC503_6"
                << "3.16" << chosenFirst << "3.16: in range" + range;
        }
    }

    void aReadingThatDiffersFromTheKnownGoodBoardsSaysSo() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(bool, chosenFirst);
        QFETCH(QString, description);
        std::vector<KnownGoodBoard> boards(3);
        const std::array<std::u16string, 3> values{u"3.58", u"3.6", u"3.5"};
        for (std::size_t i = 0; i < boards.size(); ++i) {
            boards[i].reference = u"SN " + values[i];
            boards[i].text(*pointByField("IC503_7"), ReadingKind::DcVolts) = values[i];
        }
        const auto choose = [&] { guide->board().setKnownGood(KnownGoodSet(boards), {}); };
        if (chosenFirst)
            choose();
        QLineEdit* edit = field(fieldName.toStdString());
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, typed);
        if (!chosenFirst)
            choose();
        QCOMPARE(edit->toolTip(), description);
        QCOMPARE(edit->accessibleDescription(), description);
    }

    // Back in the window, the field is edited where it was left: typing carries on at the end.
    void theActivationBringsTheCursorBack() {
        QLineEdit* edit = field("IC303_1");
        enter(edit, QStringLiteral("12.10"), QStringLiteral("window inactive"));
        QCOMPARE(edit->cursorPosition(), 0);
        guide->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(guide, testing::conditionWaitMs));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->cursorPosition(), 5);
        QTest::keyClicks(edit, QStringLiteral("9"));
        QCOMPARE(edit->text(), QStringLiteral("12.109"));
    }

    // The field's own edit menu acts on the selection made before it opened.
    void theEditMenuKeepsTheSelection() {
        QLineEdit* edit = field("IC503_7");
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("3600mV"));
        edit->setSelection(0, 4);
        QApplication::clipboard()->clear();
        QTimer::singleShot(0, edit, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("&Copy")))
                    action->trigger();
            menu->close();
        });
        const QPoint at(edit->width() / 2, edit->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &click);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("3600"),
                                  testing::conditionWaitMs);
    }
};

QTEST_MAIN(GuideFieldsTest)
#include "guide_fields_test.moc"
