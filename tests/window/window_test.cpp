/*
 * Exercises the main window through the Qt Test framework: each private slot is a test, and each
 * slot ending in _data feeds rows to the test of the same name, which reads them with QFETCH. init
 * builds a fresh WindowWithBoard and waits until it is exposed, and cleanup destroys it, so every
 * test and every data row starts with empty fields and nothing selected. Tests act either on the
 * controls, with simulated mouse and key events, or on the Board directly, then check the fields,
 * the prompt label, the board's model and the signals caught by QSignalSpy. Pictures and colours
 * are checked by grabbing widgets and reading pixels, retried with QTRY macros because the window
 * applies some changes only on its 100 ms timer.
 */
#include "core/text.h"
#include "guide/measurement_table.h"
#include "tests/support/beside_test_binary.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/layout.h"
#include "window/main_window.h"
#include "window/picture_sizes.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QResource>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <set>

using namespace harnvik;

namespace {

// A committed picture, which the window must show as it is.
QImage committed(const QString& relativePath) {
    // Joins the assets directory, as resolved by besideTestBinary, and the relative path with a
    // slash; tests compare grabbed widget pixels against these images.
    return QImage(besideTestBinary(HARNVIK_ASSETS_DIR) + u'/' + relativePath);
}

QColor pixelAt(QWidget* widget, QPoint point) {
    // Renders the widget into an image of its own size and reads one pixel, so the point is in the
    // widget's coordinates and includes whatever its children paint.
    return widget->grab().toImage().pixelColor(point);
}

// A point inside a field's face, clear of its border and of the text at its left.
QPoint faceOf(QWidget* field) {
    // Five pixels in from the right edge, at mid height: for a 33 by 19 field this gives (28, 9),
    // a spot the background colour reaches even when the field holds text.
    return {field->width() - 5, field->height() / 2};
}

// Counts the paint events of a window and its controls while it exists.
class PaintCounter : public QObject {
public:
    // The filter goes on the whole application, not on the window, because paint events go to each
    // child widget; eventFilter then keeps only the window and its descendants.
    explicit PaintCounter(QWidget* window)
        : window_(window) {
        QApplication::instance()->installEventFilter(this);
    }
    // Read directly by the test after the ticks it watches; counts only paints seen after
    // construction.
    int paints = 0;

protected:
    // Sees every event of every object in the application, so the cast and the ancestry check
    // filter out other windows and non-widget objects.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Paint && widget != nullptr &&
            (widget == window_ || window_->isAncestorOf(widget)))
            ++paints;
        // Returning false lets every event through unchanged, so counting never alters what the
        // window paints.
        return false;
    }

private:
    // The window itself is not owned; the counter must not outlive it.
    QWidget* window_;
};

} // namespace

// Each test works on the window member, which init replaces before every test and every data row;
// the helpers below look controls up by object name inside it.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    // Finds a child control of the current window by object name and type; most tests name
    // controls as the window's layout names them, such as "IC503_1" or "Picture1".
    template <typename T = QWidget> T* control(const QString& name) const {
        return testing::findControl<T>(*window, name);
    }
    // Fields are named by a measurement point's field() name, which is converted with latin1
    // before the lookup.
    QLineEdit* field(std::string_view name) const { return control<QLineEdit>(latin1(name)); }
    // The label named "Information" holds the prompt that names the selected pin; empty text means
    // no pin is selected.
    QString prompt() const { return control<QLabel>("Information")->text(); }

    // Exactly the given pictures and box are showing, and none of the others.
    void verifyShowing(const QStringList& shown) const {
        // Picture3 and Picture4 are listed with every pin picture and every group box because they
        // come and go with the selection; Picture1 and Picture2 are checked apart, below, since
        // they must stay visible whatever is selected.
        QStringList names{"Picture3", "Picture4"};
        for (const MeasurementPoint& point : measurementPoints)
            names << latin1(point.pinPicture());
        for (const PointGroup& group : pointGroups)
            names << latin1(group.box);
        for (const QString& name : names)
            QVERIFY2(control(name)->isVisible() == shown.contains(name), qPrintable(name));
        QVERIFY(control("Picture1")->isVisible());
        QVERIFY(control("Picture2")->isVisible());
    }

private slots:
    void initTestCase() { prepareApplication(); }

    // WindowWithBoard gives the window a Board the tests can drive directly through
    // window->board().
    void init() {
        window = std::make_unique<testing::WindowWithBoard>();
        window->showCentred();
        // Waiting for exposure makes sure the window is mapped before mouse and focus events are
        // simulated; the test fails if that takes longer than conditionWaitMs.
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::conditionWaitMs));
    }

    void cleanup() { window.reset(); }

    // The fields and the board stay in step both ways: what the field does reaches the board, and
    // what comes from the board reaches the field (a capture as an undoable edit, a restore and a
    // clear as the text).
    void theFieldsAndTheBoardStayInStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("undoable");
        // Compared with the ReadingChange carried by the last readingChanged signal seen after the
        // initial typing of "3.6".
        QTest::addColumn<int>("change"); // the last ReadingChange signalled; -1: none after the typing
        QTest::newRow("typed on") << 0 << "3.61"
                                  << "typed" << true << int(ReadingChange::Typed);
        QTest::newRow("set by a program") << 1 << "4"
                                          << "typed" << false << int(ReadingChange::Followed);
        QTest::newRow("captured") << 2 << "3.7"
                                  << "Fluke 287" << true << int(ReadingChange::Captured);
        // Undoing the capture brings back the typed "3.6", and the field still has the typing
        // itself to undo.
        QTest::newRow("captured, then Ctrl+Z") << 3 << "3.6"
                                               << "typed" << true << int(ReadingChange::Typed);
        QTest::newRow("restored") << 4 << "5"
                                  << "practice meter" << false << int(ReadingChange::Restored);
        // Clearing empties the field and sends no readingChanged at all, only cleared.
        QTest::newRow("cleared") << 5 << ""
                                 << "" << false << -1;
    }
    void theFieldsAndTheBoardStayInStep() {
        QFETCH(int, step);
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(bool, undoable);
        QFETCH(int, change);
        const MeasurementPoint& pin1 = measurementPoints[0];
        Board& board = window->board();
        QLineEdit* edit = field(pin1.field());
        // Every row starts from the same state: "3.6" typed into the first pin, already in the
        // model, before the spies start.
        QTest::keyClicks(edit, "3.6");
        QCOMPARE(board.model().reading(pin1), u"3.6");
        // The spies are created after the initial typing, so they record only what the step below
        // causes.
        QSignalSpy changes(&board, &Board::readingChanged);
        QSignalSpy cleared(&board, &Board::cleared);
        switch (step) {
        case 0:
            QTest::keyClicks(edit, "1");
            break;
        case 1:
            edit->setText(QStringLiteral("4"));
            break;
        case 2:
            board.capture(pin1, QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
            break;
        case 3:
            board.capture(pin1, QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
            // Ctrl+Z goes to the focused widget, so the field is focused before the key click.
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 4:
            board.restore(pin1, QStringLiteral("5"), "practice meter");
            break;
        default:
            board.clear();
            break;
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(exactly(board.model().reading(pin1)), text);
        // sourceInWords turns the model's entry for the pin into the source text of the row, such
        // as "typed", the meter passed to capture, or empty after a clear.
        QCOMPARE(QString::fromStdString(std::string(sourceInWords(board.model().entry(pin1)))), source);
        QCOMPARE(edit->isUndoAvailable(), undoable);
        // Argument 1 of readingChanged is the ReadingChange; with no signal the comparison uses
        // -1, as the "cleared" row expects.
        QCOMPARE(changes.isEmpty() ? -1 : int(changes.last().at(1).value<ReadingChange>()), change);
        QCOMPARE(cleared.size(), step == 5 ? 1 : 0);
        // A non-empty reading leaves exactly one unsaved entry, the first pin, and an empty one
        // leaves none.
        QCOMPARE(board.model().unsavedCount(), text.isEmpty() ? 0 : 1);
    }

    // The prompt written for another pin is a change of selection, written again for the same pin
    // none; a capture moves it on to the next pin.
    void theSelectionChangesOnlyToAnotherPin() {
        Board& board = window->board();
        QSignalSpy selections(&board, &Board::selectionChanged);
        // Two moves inside the same field must give one selection change, not two.
        QTest::mouseMove(field("IC503_2"), QPoint(5, 5));
        QTest::mouseMove(field("IC503_2"), QPoint(10, 8));
        QTRY_COMPARE_WITH_TIMEOUT(selections.size(), 1, testing::conditionWaitMs);
        QCOMPARE(board.model().selected(), &measurementPoints[1]);
        field("IC503_2")->setFocus(Qt::TabFocusReason);
        // Focusing the field whose pin is already selected adds no selection change.
        QCOMPARE(selections.size(), 1);
        board.capture(measurementPoints[1], QStringLiteral("3.6"), QStringLiteral("Fluke 287"));
        // Capturing the reading of the second point moves the selection on to the third point,
        // which counts as one more change.
        QCOMPARE(selections.size(), 2);
        QCOMPARE(board.model().selected(), &measurementPoints[2]);
        QCOMPARE(prompt(), latin1(measurementPoints[2].prompt()));
        board.clear();
        // A clear goes back to the first point, and that is the third change seen.
        QCOMPARE(board.model().selected(), &measurementPoints[0]);
        QCOMPARE(selections.size(), 3);
    }

    // Each change of a field's text reaches the board once: an edit as typed, a text set by a program
    // as followed, a capture as captured alone.
    void aChangeOfTextReachesTheBoardOnce() {
        Board& board = window->board();
        QLineEdit* edit = field("IC503_1");
        QSignalSpy changes(&board, &Board::readingChanged);
        const auto changeOf = [&changes](qsizetype at) {
            return changes.at(at).at(1).value<ReadingChange>();
        };
        QTest::keyClick(edit, Qt::Key_3);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changeOf(0), ReadingChange::Typed);
        edit->setText(QStringLiteral("4"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changeOf(1), ReadingChange::Followed);
        board.capture(measurementPoints[0], QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changeOf(2), ReadingChange::Captured);
        QCOMPARE(edit->text(), QStringLiteral("3.7"));
        QCOMPARE(board.model().meterOf(measurementPoints[0]), std::string("Fluke 287"));
    }

    // The window shows the board: a selection, a reading and a clear made on the board alone, no
    // control touched, reach the prompt line, the field, its colour at the next tick and the pictures.
    void showsWhatTheBoardHolds() {
        Board& board = window->board();
        const MeasurementPoint& pin = *pointByField("IC521_3");
        board.select(&pin);
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 3 on IC521"));
        // The pictures follow the selection only on the window's timer tick, so their visibility
        // is retried for up to a second.
        QTRY_VERIFY_WITH_TIMEOUT(control("IC521_3PIC")->isVisible(), 1000);
        verifyShowing({"Picture4", "IC521_Box", "IC521_3PIC"});

        QLineEdit* edit = field("IC521_3");
        // follow sets the text as if set by a program; the field shows it at once, but its colour
        // changes only on a tick, hence QTRY_COMPARE.
        board.follow(pin, QStringLiteral("9"));
        QCOMPARE(edit->text(), QStringLiteral("9"));
        // Red for "9" and, below, green for "3.6" on this pin: the colour is the verdict on the
        // reading.
        QTRY_COMPARE(pixelAt(edit, faceOf(edit)), QColor(255, 0, 0));
        board.type(pin, QStringLiteral("3.6"));
        QCOMPARE(edit->text(), QStringLiteral("3.6"));
        QTRY_COMPARE(pixelAt(edit, faceOf(edit)), QColor(0, 255, 0));

        // Selecting nothing empties the prompt and, at the next tick, hides every pin picture, box
        // and side view.
        board.select(nullptr);
        QCOMPARE(prompt(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!control("IC521_3PIC")->isVisible(), 1000);
        verifyShowing({});

        // clear both empties the field and selects the first point again, so its side view, box
        // and pin picture appear.
        board.clear();
        QCOMPARE(edit->text(), QString());
        QCOMPARE(prompt(), QStringLiteral("Measure Pin 1 on IC503"));
        QTRY_VERIFY_WITH_TIMEOUT(control("IC503_1PIC")->isVisible(), 1000);
        verifyShowing({"Picture3", "IC503_Box", "IC503_1PIC"});
    }

    void saysThatItCloses() {
        QSignalSpy closing(window.get(), &MainWindow::closing);
        // closing must be emitted once for one close request.
        window->close();
        QCOMPARE(closing.size(), 1);
    }

    void startsAsLaidOut() {
        QCOMPARE(window->objectName(), QString("Form1"));
        // The title pads with exactly 117 spaces between the name and the version.
        QCOMPARE(window->windowTitle(), " Harnvik - Brevatine" + QString(117, ' ') + "v1.0");
        QCOMPARE(window->size(), QSize(801, 690));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        // The first control to take the focus is Picture1, not a field, so no pin is selected at
        // start.
        QCOMPARE(QApplication::focusWidget(), control("Picture1"));
        QCOMPARE(prompt(), QString());
        auto* timer = control<QTimer>("Timer1");
        // The timer named Timer1 ticks every 100 ms from the start; tests that check colours and
        // pictures wait on it.
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isActive());
        for (const MeasurementPoint& point : measurementPoints) {
            QCOMPARE(field(point.field())->text(), QString());
            QCOMPARE(field(point.field())->maxLength(), 32767); // QLineEdit's own default
        }
        // With a 100 ms interval, 250 ms lets two ticks run, so the check below sees what the
        // ticks leave showing.
        QTest::qWait(250); // a tick or two with nothing selected
        verifyShowing({});
    }

    // Centred where the window fits the screen's available area; otherwise at the top and at the left,
    // so that the title bar is never off the screen.
    void theTitleBarStaysOnTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("place");
        // 801 by 690 is the window size checked in startsAsLaidOut.
        const QSize window(801, 690);
        // Centred: x = (1920 - 801) / 2 = 559 after integer division, y = (1080 - 690) / 2 = 195.
        QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << window << QPoint(559, 195);
        // The panel moves the area down by 40: y = 40 + (1040 - 690) / 2 = 215.
        QTest::newRow("fits below a panel") << QRect(0, 40, 1920, 1040) << window << QPoint(559, 215);
        QTest::newRow("fits exactly") << QRect(10, 20, 801, 690) << window << QPoint(10, 20);
        // 690 is taller than 600, so the window goes to the area's top at 40 while x stays centred
        // at 559.
        QTest::newRow("too tall") << QRect(0, 40, 1920, 600) << window << QPoint(559, 40);
        // 801 is wider than 800, so x is the area's left at 100 while y stays centred at 195.
        QTest::newRow("too wide") << QRect(100, 0, 800, 1080) << window << QPoint(100, 195);
        QTest::newRow("2x on a 1080p screen")
            << QRect(0, 0, 1920, 1080) << QSize(1602, 1380) << QPoint(159, 0);
        QTest::newRow("too large both ways") << QRect(0, 32, 640, 480) << window << QPoint(0, 32);
    }
    void theTitleBarStaysOnTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, place);
        // placeOnScreen is tested alone, with no window or screen involved.
        QCOMPARE(placeOnScreen(available, size), place);
    }

    // Run on a screen lower than the window (see CMakeLists.txt).
    void aWindowLargerThanTheScreenOpensAtItsTop() {
        const QRect available = window->screen()->availableGeometry();
        // The check only means something when the window's frame is taller than the screen's
        // available area, so on a large screen the test is skipped.
        if (available.height() >= window->frameGeometry().height())
            QSKIP("the screen is large enough for the window");
        // The frame, title bar included, starts at the available area's top, and its left edge
        // stays inside the area.
        QCOMPARE(window->frameGeometry().top(), available.top());
        QVERIFY(window->frameGeometry().left() >= available.left());
    }

    void geometryFollowsTheTables_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        // Each row names a control, its parent's object name and its geometry in the parent's
        // coordinates.
        QTest::newRow("Frame1") << "Frame1"
                                << "Form1" << QRect(624, 8, 169, 161);
        QTest::newRow("Frame3") << "Frame3"
                                << "Form1" << QRect(440, 456, 169, 129);
        QTest::newRow("Frame6") << "Frame6"
                                << "Form1" << QRect(272, 544, 153, 97);
        QTest::newRow("IC503_1") << "IC503_1"
                                 << "Frame1" << QRect(40, 16, 33, 19);
        QTest::newRow("Label1") << "Label1"
                                << "Frame1" << QRect(8, 16, 25, 17);
        QTest::newRow("Label9") << "Label9"
                                << "Frame1" << QRect(80, 16, 57, 17);
        QTest::newRow("Label11") << "Label11"
                                 << "Frame1" << QRect(80, 48, 81, 17);
        QTest::newRow("Label26") << "Label26"
                                 << "Frame2" << QRect(8, 128, 25, 17);
        QTest::newRow("Label45") << "Label45"
                                 << "Frame3" << QRect(8, 80, 33, 17);
        QTest::newRow("IC502_12") << "IC502_12"
                                  << "Frame3" << QRect(40, 80, 33, 19);
        QTest::newRow("Label53") << "Label53"
                                 << "Frame4" << QRect(8, 128, 25, 17);
        QTest::newRow("IC302_3") << "IC302_3"
                                 << "Frame6" << QRect(48, 64, 33, 19);
        QTest::newRow("Label91") << "Label91"
                                 << "Frame6" << QRect(88, 64, 57, 17);
        QTest::newRow("Picture1") << "Picture1"
                                  << "Form1" << QRect(8, 8, 601, 433);
        QTest::newRow("Picture4") << "Picture4"
                                  << "Form1" << QRect(8, 8, 601, 433);
        QTest::newRow("Picture2") << "Picture2"
                                  << "Form1" << QRect(8, 456, 249, 225);
        QTest::newRow("IC303_1PIC") << "IC303_1PIC"
                                    << "Form1" << QRect(8, 456, 249, 225);
        QTest::newRow("Information") << "Information"
                                     << "Form1" << QRect(360, 656, 209, 25);
        QTest::newRow("Label17") << "Label17"
                                 << "Form1" << QRect(592, 672, 209, 17);
        QTest::newRow("IC503_Box") << "IC503_Box"
                                   << "Picture3" << QRect(331, 43, 33, 33);
        QTest::newRow("IC521_Box") << "IC521_Box"
                                   << "Picture4" << QRect(385, 43, 33, 33);
        QTest::newRow("IC502_Box") << "IC502_Box"
                                   << "Picture1" << QRect(282, 66, 73, 41);
        QTest::newRow("Q304_Box") << "Q304_Box"
                                  << "Picture1" << QRect(154, 74, 25, 25);
    }

    void geometryFollowsTheTables() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        QWidget* widget = control(name);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), rect);
    }

    void framesHoldTheirRowsAndLabelsAreNumbered_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        // Frame6 has four rows whose labels, Label84 to Label87, read these pin names in turn.
        const QStringList frame6Pins{"Pin 1", "Pin 3", "Pin 1", "Pin 3"};
        for (int row = 0; row < 4; ++row)
            QTest::addRow("Label%d", 84 + row) << QString("Label%1").arg(84 + row) << frame6Pins[row];
        for (const auto& [label, caption] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Label33", "Pin 1"},
                 {"Label44", "Pin 18"},
                 {"Label36", "V ~5.0V"},
                 {"Label43", "Pin 4"},
                 {"Label62", "V ~7.3V"},
                 {"Label88", "V 9-14V IN"},
                 {"Label90", "V 9-14 IN"},
             })
            QTest::newRow(label) << QString(label) << QString(caption);
    }

    void framesHoldTheirRowsAndLabelsAreNumbered() {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QCOMPARE(control<QLabel>(label)->text(), caption);

        for (const MeasurementPoint& point : measurementPoints)
            QCOMPARE(field(point.field())->parentWidget()->objectName(), latin1(point.group().frame));
        QCOMPARE(control<QGroupBox>("Frame3")->title(), QString("IC502 (Holethrew) ADPCM GEN"));
        std::set<int> numbers;
        // Every label but the prompt must be named "Label" plus a number, and no number may
        // repeat.
        for (QLabel* each : window->findChildren<QLabel*>()) {
            if (each->objectName() == "Information")
                continue;
            QVERIFY2(each->objectName().startsWith("Label"), qPrintable(each->objectName()));
            // mid(5) drops "Label"; a name without a number gives 0 from toInt and would fail the
            // lowest-number check below.
            QVERIFY(numbers.insert(each->objectName().mid(5).toInt()).second);
        }
        // Ninety-one distinct numbers running from 1 to 91 means each number from 1 to 91 is used
        // exactly once.
        QCOMPARE(numbers.size(), std::size_t{91});
        QCOMPARE(*numbers.begin(), 1);
        QCOMPARE(*numbers.rbegin(), 91);
    }

    void everyCaptionFits() {
        int tightest = std::numeric_limits<int>::max();
        QString tightestName;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QFontMetrics metrics(label->font());
            // Tracks the label with the least room left, only for the log line below; the checks
            // themselves are per label.
            if (label->width() - metrics.horizontalAdvance(label->text()) < tightest) {
                tightest = label->width() - metrics.horizontalAdvance(label->text());
                tightestName = label->objectName() + " \"" + label->text() + "\"";
            }
            // Each caption must fit its label in width and in height, measured with the label's
            // own font.
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->objectName()));
            QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
        }
        qInfo("dialog font %s %dpx; tightest label %s with %d px to spare",
              qPrintable(QFontInfo(window->font()).family()), QFontInfo(window->font()).pixelSize(),
              qPrintable(tightestName), tightest);
        auto* information = control<QLabel>("Information");
        // The prompt uses a 16 pixel font, and every point's prompt must fit its width in that
        // font.
        QVERIFY(QFontInfo(information->font()).pixelSize() == 16);
        const QFontMetrics promptMetrics(information->font());
        for (const MeasurementPoint& point : measurementPoints)
            QVERIFY2(promptMetrics.horizontalAdvance(latin1(point.prompt())) <= information->width(),
                     point.prompt().data());
        for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(frame);
            option.text = frame->title();
            // The group box caption rectangle is asked of the style so that it is measured as the
            // frame actually draws it.
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect caption =
                frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
            QVERIFY2(QRect(QPoint(0, 0), frame->size()).contains(caption), qPrintable(frame->objectName()));
            // The caption must also be no taller than the first frame of layout::frames.
            QVERIFY2(caption.top() >= 0 &&
                         caption.bottom() < control(latin1(layout::frames[0].frame))->height(),
                     qPrintable(frame->objectName()));
            // The first row of fields starts at y 16 in its frame, as IC503_1 at (40, 16) shows,
            // so the caption must end above that.
            QVERIFY2(caption.bottom() < 16, "the first row lies below the caption");
        }
    }

    void hoveringAFieldSelectsItsPin_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("expectedPrompt");
        QTest::addColumn<QStringList>("shown");
        // Pins of IC503 and IC521 also bring up Picture3 or Picture4; the other components show
        // only their box and pin picture over the views that stay visible.
        QTest::newRow("IC503 pin 4") << "IC503_4"
                                     << "Measure Pin 4 on IC503"
                                     << QStringList{"Picture3", "IC503_Box", "IC503_4PIC"};
        QTest::newRow("IC521 pin 8") << "IC521_8"
                                     << "Measure Pin 8 on IC521"
                                     << QStringList{"Picture4", "IC521_Box", "IC521_8PIC"};
        QTest::newRow("IC302 pin 1") << "IC302_1"
                                     << "Measure Pin 1 on IC302" << QStringList{"IC302_Box", "IC302_1PIC"};
        QTest::newRow("IC303 pin 3") << "IC303_3"
                                     << "Measure Pin 3 on IC303" << QStringList{"IC303_Box", "IC303_3PIC"};
        QTest::newRow("IC502 pin 12") << "IC502_12"
                                      << "Measure Pin 12 on IC502" << QStringList{"IC502_Box", "IC502_12PIC"};
        QTest::newRow("Q304 pin 2") << "Q304_2"
                                    << "Measure Pin 2 on Q304" << QStringList{"Q304_Box", "Q304_2PIC"};
        QTest::newRow("IC507 pin 6") << "IC507_6"
                                     << "Measure Pin 6 on IC507" << QStringList{"IC507_Box", "IC507_6PIC"};
    }

    void hoveringAFieldSelectsItsPin() {
        QFETCH(QString, fieldName);
        QFETCH(QString, expectedPrompt);
        QFETCH(QStringList, shown);
        QLineEdit* target = control<QLineEdit>(fieldName);
        // A mouse move alone, with no click, must select the pin and write the prompt at once.
        QTest::mouseMove(target, QPoint(5, 5));
        QCOMPARE(prompt(), expectedPrompt);
        QVERIFY(!target->hasFocus()); // hovering selects without moving the focus
        // The pictures follow only at a tick, so the first expected one is awaited before the full
        // check.
        QTRY_VERIFY_WITH_TIMEOUT(control(shown.first())->isVisible(), testing::conditionWaitMs);
        verifyShowing(shown);
    }

    void theLastFieldCrossedStaysSelected() {
        // The pointer crosses four fields in turn; the last one, IC506_5, is the one that stays
        // selected.
        for (const char* name : {"IC503_1", "IC503_2", "IC521_1", "IC506_5"})
            QTest::mouseMove(field(name), QPoint(10, 8));
        QCOMPARE(prompt(), QString("Measure Pin 5 on IC506"));
        // Moving onto a label and a picture selects nothing else; 150 ms lets at least one tick
        // run before the check.
        QTest::mouseMove(control("Label17"), QPoint(5, 5));
        QTest::mouseMove(control("Picture1"), QPoint(50, 50));
        QTest::qWait(150);
        QCOMPARE(prompt(), QString("Measure Pin 5 on IC506"));
        verifyShowing({"IC506_Box", "IC506_5PIC"});
    }

    void clickingAFieldFocusesAndSelectsIt() {
        // A click both focuses the field and selects its pin.
        QTest::mouseClick(field("IC507_3"), Qt::LeftButton);
        QVERIFY(field("IC507_3")->hasFocus());
        QCOMPARE(prompt(), QString("Measure Pin 3 on IC507"));
    }

    void tabbingFollowsTheTabOrder_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expectedPrompt");
        QTest::newRow("from Picture1 to the first field") << "Picture1" << false << "IC503_1"
                                                          << "Measure Pin 1 on IC503";
        // Shift+Tab back to Picture1 leaves the first pin selected, since Picture1 has no pin of
        // its own.
        QTest::newRow("back from the first field") << "IC503_1" << true << "Picture1"
                                                   << "Measure Pin 1 on IC503";
        QTest::newRow("Frame1 to Frame2") << "IC503_8" << false << "IC521_1"
                                          << "Measure Pin 1 on IC521";
        QTest::newRow("Frame5 to Frame3") << "IC507_8" << false << "IC502_1"
                                          << "Measure Pin 1 on IC502";
        // Moving past the last field to Picture2 keeps the last field's pin selected.
        QTest::newRow("the last field to Picture2") << "IC302_3" << false << "Picture2"
                                                    << "Measure Pin 3 on IC302";
    }

    void tabbingFollowsTheTabOrder() {
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        QFETCH(QString, to);
        QFETCH(QString, expectedPrompt);
        // Focus is set directly so that only the Tab or Shift+Tab decides where it goes next.
        control(from)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), control(to));
        QCOMPARE(prompt(), expectedPrompt);
    }

    void enterMovesToTheNextField_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("keypad"); // the keypad's Enter, else Return
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expectedPrompt");
        QTest::newRow("mid-table") << "IC503_3" << false << "IC503_4"
                                   << "Measure Pin 4 on IC503";
        QTest::newRow("keypad Enter mid-table") << "IC506_2" << true << "IC506_3"
                                                << "Measure Pin 3 on IC506";
        // Enter follows the same order as Tab, across components and frames.
        QTest::newRow("a component's last pin to the next component") << "IC503_8" << false << "IC521_1"
                                                                      << "Measure Pin 1 on IC521";
        QTest::newRow("across frames in tab order") << "IC507_8" << true << "IC502_1"
                                                    << "Measure Pin 1 on IC502";
        // On the last field Enter keeps the focus, so text typed after it is added to the same
        // field.
        QTest::newRow("the last field keeps the focus") << "IC302_3" << false << "IC302_3"
                                                        << "Measure Pin 3 on IC302";
    }

    // "3.6", Enter, "3.7" puts one reading in each field, not "3.63.7" in one.
    void enterMovesToTheNextField() {
        QFETCH(QString, from);
        QFETCH(bool, keypad);
        QFETCH(QString, to);
        QFETCH(QString, expectedPrompt);
        // A click focuses the field before typing, as a user would.
        QTest::mouseClick(control(from), Qt::LeftButton);
        QTest::keyClicks(control(from), "3.6");
        if (keypad)
            QTest::keyClick(control(from), Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(control(from), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), control(to));
        QCOMPARE(prompt(), expectedPrompt);
        QTest::keyClicks(QApplication::focusWidget(), "3.7");
        // When the focus stayed, the second reading is appended, giving "3.63.7"; otherwise each
        // field holds its own.
        if (from == to) {
            QCOMPARE(control<QLineEdit>(from)->text(), QString("3.63.7"));
        } else {
            QCOMPARE(control<QLineEdit>(from)->text(), QString("3.6"));
            QCOMPARE(control<QLineEdit>(to)->text(), QString("3.7"));
        }
    }

    // After the fields the tab order visits Picture2, then the visible close-up, then Picture1 again.
    void tabbingPastTheLastField() {
        field("IC302_3")->setFocus();
        // The close-up must be visible before tabbing, since only a visible widget can take the
        // focus.
        QTRY_VERIFY_WITH_TIMEOUT(control("IC302_3PIC")->isVisible(), testing::conditionWaitMs);
        for (const char* next : {"Picture2", "IC302_3PIC", "Picture1"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), control(next));
        }
        QCOMPARE(prompt(), QString("Measure Pin 3 on IC302"));
    }

    void readingsColourTheirFields() {
        QLineEdit* reading = field("IC503_7");
        const QColor untouched = pixelAt(field("IC503_6"), faceOf(field("IC503_6")));
        // A field with no reading keeps the palette's base colour of a QLineEdit.
        QCOMPARE(untouched, QApplication::palette("QLineEdit").color(QPalette::Base));

        QTest::keyClicks(reading, "3.7");
        // "3.7" here is a reading in range and turns the field green; "30" below is out of range
        // and turns it red.
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(reading, faceOf(reading)), QColor(0, 255, 0),
                                  testing::conditionWaitMs);
        // selectAll makes the next typing replace the reading rather than append to it.
        reading->selectAll();
        QTest::keyClicks(reading, "30");
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(reading, faceOf(reading)), QColor(255, 0, 0),
                                  testing::conditionWaitMs);
        reading->selectAll();
        // Backspace with everything selected empties the field, and the colour returns to the
        // untouched base.
        QTest::keyClick(reading, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(reading, faceOf(reading)), untouched, testing::conditionWaitMs);
        QCOMPARE(reading->text(), QString());
    }

    void theTickNeverChangesAReading() {
        // The digits number 32767 - 4, the one code point after them takes two UTF-16 units, and
        // the two control characters take two more, so the text is exactly 32767 units, the
        // field's maximum length.
        const QString pasted = QString(32767 - 4, '3') + QString::fromUtf16(u"\U0001F50B") + "\x01\t";
        field("IC302_1")->setText(pasted);
        field("IC303_1")->setText(" 12 V");
        // " 12 V", with its leading space, must read as in range and turn green, while the long
        // text must turn red.
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(field("IC303_1"), faceOf(field("IC303_1"))), QColor(0, 255, 0),
                                  testing::conditionWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(field("IC302_1"), faceOf(field("IC302_1"))), QColor(255, 0, 0),
                                  testing::conditionWaitMs);
        // However the ticks judge the readings, the text in both fields stays exactly as set.
        QCOMPARE(field("IC302_1")->text(), pasted);
        QCOMPARE(field("IC303_1")->text(), QString(" 12 V"));
    }

    void aBoxIsARedOutlineOverItsView() {
        QTest::mouseMove(field("IC502_18"), QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(control("IC502_Box")->isVisible(), testing::conditionWaitMs);
        // The box is a child of Picture1, so its geometry is in the same coordinates as the
        // grabbed view.
        const QImage view = control("Picture1")->grab().toImage();
        const QRect box = control("IC502_Box")->geometry();
        const QColor red(255, 0, 0);
        // The outline is four pixels thick on each side: insets 0 to 3 are red.
        for (int inset = 0; inset < 4; ++inset) {
            QCOMPARE(view.pixelColor(box.left() + inset, box.center().y()), red);
            QCOMPARE(view.pixelColor(box.right() - inset, box.center().y()), red);
            QCOMPARE(view.pixelColor(box.center().x(), box.top() + inset), red);
            QCOMPARE(view.pixelColor(box.center().x(), box.bottom() - inset), red);
        }
        // The fifth pixel inward, the centre and the pixel just outside the box are not red, so
        // the box is an outline and not a filled square.
        QVERIFY(view.pixelColor(box.left() + 4, box.center().y()) != red);
        QVERIFY(view.pixelColor(box.center()) != red);
        QVERIFY(view.pixelColor(box.left() - 1, box.center().y()) != red);
    }

    void aSteadyTickRepaintsNothing() {
        // A reading in a field, a text that is not a reading, and a selection with its pictures
        // give the ticks something to check.
        field("IC503_7")->setText("3.6");
        field("IC503_8")->setText("x");
        QTest::mouseMove(field("IC521_2"), QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(control("IC521_2PIC")->isVisible(), testing::conditionWaitMs);
        QSignalSpy settling(control<QTimer>("Timer1"), &QTimer::timeout);
        // The first tick shows the changes and the next follows their paint; only after both is
        // the window steady.
        QTRY_VERIFY_WITH_TIMEOUT(
            settling.count() >= 2,
            testing::conditionWaitMs); // the tick that shows the changes, and one after its paint
        // The counter starts after settling, so only paints caused by the later ticks are counted.
        const PaintCounter counter(window.get());
        QSignalSpy ticks(control<QTimer>("Timer1"), &QTimer::timeout);
        // Five further ticks find nothing to change, and not one paint may happen during them.
        QTRY_VERIFY(ticks.count() >= 5); // five ticks that find everything as it is
        QCOMPARE(counter.paints, 0);
    }

    void anUndersidePinShowsTheBoardOutlineAndDot() {
        QTest::mouseMove(field("IC503_7"), QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(control("IC503_7PIC")->isVisible(), testing::conditionWaitMs);
        // Both images are converted to RGB32 so that colours compare equal whatever format each
        // was loaded or grabbed in.
        const QImage underside = committed("board-underside.png").convertToFormat(QImage::Format_RGB32);
        const QImage view = control("Picture3")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect box = control("IC503_Box")->geometry();
        const QColor red(255, 0, 0);
        // The underside picture is drawn two pixels in from Picture3's corner, so view (2, 2) is
        // the image's (0, 0).
        QCOMPARE(view.pixelColor(2, 2), underside.pixelColor(0, 0));
        QCOMPARE(view.pixelColor(box.left() + 1, box.center().y()), red);
        // The box centre is compared with the image at the centre minus (2, 2), showing that the
        // box is drawn over the picture and not filling it.
        QCOMPARE(view.pixelColor(box.center()), underside.pixelColor(box.center() - QPoint(2, 2)));
        // One pixel right of the box, view x is right + 1, which is image x right - 1 after the
        // two-pixel offset.
        QCOMPARE(view.pixelColor(box.right() + 1, box.center().y()),
                 underside.pixelColor(box.right() - 1, box.center().y() - 2));

        const QImage closeUp = control("IC503_7PIC")->grab().toImage();
        int dotPixels = 0;
        for (int y = 0; y < closeUp.height(); ++y)
            for (int x = 0; x < closeUp.width(); ++x)
                dotPixels += closeUp.pixelColor(x, y) == red ? 1 : 0;
        // The red dot in the close-up covers exactly 109 pixels.
        QCOMPARE(dotPixels, 109);
        // The close-up picture also starts two pixels in from its widget's corner.
        QCOMPARE(closeUp.pixelColor(2, 2), committed("pins/IC503_7.png").pixelColor(0, 0));
    }

    void picturesAreCutAtTheBorder() {
        // With nothing selected Picture2 shows only its frame, so its right and bottom edge pixels
        // give the border colours.
        const QImage empty = control("Picture2")->grab().toImage();
        const QColor rightBorder = empty.pixelColor(empty.width() - 1, 100);
        const QColor bottomBorder = empty.pixelColor(100, empty.height() - 1);

        const QImage board = committed("board-component-side.png");
        QCOMPARE(board.size(), QSize(598, 429));
        const QImage view = control("Picture1")->grab().toImage();
        for (const int y : {10, 200, 400}) {
            // Board column 596 lands at view x 598, confirming the two-pixel offset, while the
            // view's last column shows the border instead of the picture.
            QCOMPARE(view.pixelColor(2 + 596, y), board.pixelColor(596, y - 2));
            QCOMPARE(view.pixelColor(view.width() - 1, y), rightBorder); // the picture's last column is cut
        }

        QTest::mouseMove(field("IC303_1"), QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(control("IC303_1PIC")->isVisible(), testing::conditionWaitMs);
        const QImage closeUp = committed("pins/IC303_1.png");
        QCOMPARE(closeUp.size(), QSize(245, 234));
        const QImage shown = control("IC303_1PIC")->grab().toImage();
        // The 245 by 234 close-up is shown in a 249 by 225 widget: the 2-pixel insets leave 245
        // columns, all shown, and 221 rows, so its lower 13 rows are cut.
        QCOMPARE(shown.size(), QSize(249, 225));
        QCOMPARE(shown.copy(2, 2, 245, 221).convertToFormat(QImage::Format_RGB32),
                 closeUp.copy(0, 0, 245, 221).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(shown.pixelColor(100, shown.height() - 1), bottomBorder);
    }

    // On Linux the font configuration is read on a thread of its own; the fonts are the same after it.
    void theFontConfigurationIsReadAhead() {
        std::future<void> reading = loadFontConfigurationAhead();
#ifdef Q_OS_LINUX
        // wait_for returns deferred only for a deferred future, so any other status means the
        // reading was already started rather than left for get.
        QVERIFY(reading.wait_for(std::chrono::seconds(0)) != std::future_status::deferred);
#endif
        // get waits for the reading to end and rethrows any exception from it; the fonts checked
        // after it must be the expected families.
        reading.get();
        QCOMPARE(QFontInfo(dialogFont()).family(), QStringLiteral("Liberation Sans Narrow"));
        QCOMPARE(QFontInfo(promptFont()).family(), QStringLiteral("Liberation Sans"));
    }

    void theWindowHasItsIcon() {
        const QIcon icon = window->windowIcon();
        // One icon size plus each of pictures::largerIconSizes; the 32 and 256 pixel forms must
        // match their committed images.
        QCOMPARE(icon.availableSizes().size(), 1 + static_cast<int>(pictures::largerIconSizes.size()));
        QCOMPARE(icon.pixmap(32).toImage().convertToFormat(QImage::Format_RGB32),
                 committed("icon.png").convertToFormat(QImage::Format_RGB32));
        QCOMPARE(icon.pixmap(256).toImage().convertToFormat(QImage::Format_RGB32),
                 committed("icons/harnvik-256.png").convertToFormat(QImage::Format_RGB32));
    }

    // Only a focus change inside the window selects a pin: the window coming back to the front or a
    // menu closing gives the same field the focus again, and the hovered pin stays selected.
    void aFocusSelectsOnlyWhenItIsANewChoice_data() {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<QString>("expectedPrompt");
        QTest::newRow("Tab") << Qt::TabFocusReason << "Measure Pin 2 on IC506";
        QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << "Measure Pin 2 on IC506";
        QTest::newRow("click") << Qt::MouseFocusReason << "Measure Pin 2 on IC506";
        QTest::newRow("programmatic") << Qt::OtherFocusReason << "Measure Pin 2 on IC506";
        QTest::newRow("window activated") << Qt::ActiveWindowFocusReason << "Measure Pin 5 on IC521";
        QTest::newRow("menu closed") << Qt::PopupFocusReason << "Measure Pin 5 on IC521";
    }

    void aFocusSelectsOnlyWhenItIsANewChoice() {
        QFETCH(Qt::FocusReason, reason);
        QFETCH(QString, expectedPrompt);
        // Starting outside the field makes the next move enter IC521_5, so hovering selects its
        // pin.
        QTest::mouseMove(window.get(), QPoint(1, 1)); // the pointer comes from outside the field
        QTest::mouseMove(field("IC521_5"), QPoint(5, 5));
        QCOMPARE(prompt(), QString("Measure Pin 5 on IC521"));
        // A FocusIn event is sent directly so that the reason can be chosen; Tab, Shift+Tab, a
        // click or a program select IC506_2, while window activation and a closed menu leave
        // IC521_5 selected.
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        QApplication::sendEvent(field("IC506_2"), &focusIn);
        QCOMPARE(prompt(), expectedPrompt);
    }

    void fieldsDescribeTheirPin_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("IC503 pin 7") << "IC503_7"
                                     << "IC503 pin 7"
                                     << "not measured (expected between 2.8 V and 4.3 V)";
        QTest::newRow("IC502 pin 9") << "IC502_9"
                                     << "IC502 pin 9"
                                     << "not measured (expected below 0.3 V)";
        QTest::newRow("IC302 pin 1") << "IC302_1"
                                     << "IC302 pin 1"
                                     << "not measured (expected between 8 V and 15 V)";
    }

    void fieldsDescribeTheirPin() {
        QFETCH(QString, fieldName);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QLineEdit* described = control<QLineEdit>(fieldName);
        QCOMPARE(described->accessibleName(), name);
        QCOMPARE(described->toolTip(), description);
        QCOMPARE(described->accessibleDescription(), description);
    }

    // The words say what the colour says, and which kind of red: out of range, or no reading at all.
    void theVerdictIsAlsoInWords_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QColor>("colour");
        const QString range = "(expected between 2.8 V and 4.3 V)";
        const QColor green(0, 255, 0);
        const QColor red(255, 0, 0);
        QTest::newRow("in range") << "IC503_1"
                                  << "3.9 V"
                                  << "3.9 V: in range " + range << "3.9 V: in range " + range << green;
        QTest::newRow("out of range") << "IC503_1"
                                      << "30"
                                      << "30: out of range " + range << "30: out of range " + range << red;
        QTest::newRow("ground") << "IC503_4"
                                << "0,1"
                                << "0,1: in range (expected below 0.3 V)"
                                << "0,1: in range (expected below 0.3 V)" << green;
        QTest::newRow("millivolts in range")
            << "IC503_1"
            << "2801 mV"
            << "2801 mV: in range " + range << "2801 mV: in range " + range << green;
        QTest::newRow("millivolts on the bound")
            << "IC503_1"
            << "2800mV"
            << "2800mV: out of range " + range << "2800mV: out of range " + range << red;
        QTest::newRow("not a reading")
            << "IC503_1"
            << "3600MV"
            << "3600MV: not a reading " + range << "3600MV: not a reading " + range << red;
        const QString markup = "<img src=x>";
        QTest::newRow("markup shown as typed")
            << "IC503_1" << markup << markup + ": not a reading " + range
            << "<qt>&lt;img src=x&gt;: not a reading " + range + "</qt>" << red;
        const QString fortyOne = QString(41, '3');
        QTest::newRow("a long reading shortened")
            << "IC503_1" << fortyOne << QString(40, '3') + "\u2026: out of range " + range
            << QString(40, '3') + "\u2026: out of range " + range << red;
    }

    void theVerdictIsAlsoInWords() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, description);
        QFETCH(QString, toolTip);
        QFETCH(QColor, colour);
        QLineEdit* edit = control<QLineEdit>(fieldName);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->accessibleDescription(), description);
        QCOMPARE(edit->toolTip(), toolTip);
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(edit, faceOf(edit)), colour, testing::conditionWaitMs);
        // Clearing the field takes the description back to the not-measured form.
        edit->clear();
        QVERIFY(edit->accessibleDescription().startsWith("not measured (expected"));
    }

    void resizingMovesNothing() {
        const QRect before = field("IC302_3")->geometry();
        // Growing or shrinking the window leaves the field and the main picture where the layout
        // placed them.
        window->resize(1200, 900);
        QCOMPARE(field("IC302_3")->geometry(), before);
        window->resize(400, 300);
        QCOMPARE(field("IC302_3")->geometry(), before);
        QCOMPARE(control("Picture1")->geometry(), QRect(8, 8, 601, 433));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
