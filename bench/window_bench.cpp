#include "guide/refresh_tick.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace harnvik {
namespace {

// The window shown offscreen with every field filled and a pin selected, after one tick has
// coloured everything: from then on each tick finds nothing to change.
class FilledWindow {
public:
    explicit FilledWindow(const QString& hostileField = {}) {
        for (const MeasurementPoint& point : measurementPoints) {
            const bool ground = point.rule.kind == RangeRule::Kind::Below;
            window.findChild<QLineEdit*>(QString::fromLatin1(point.field()))
                ->setText(ground ? "0.02" : "3.61");
        }
        if (!hostileField.isEmpty())
            window.findChild<QLineEdit*>(hostileField)
                ->setText(QString(1 << 20, '7') + QString::fromUtf16(u"\U0001F50B"));
        window.board().select(pointByField("IC302_3"));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
        refreshTick(window.board().model(), window);
        QApplication::processEvents();
    }
    testing::WindowWithBoard window;
};

void BM_WindowTick(benchmark::State& state) {
    FilledWindow filled;
    for (auto _ : state)
        refreshTick(filled.window.board().model(), filled.window);
}
BENCHMARK(BM_WindowTick);

// A tick that changes what is shown: another pin selected and one reading turned from green to red.
void BM_WindowTickWithChanges(benchmark::State& state) {
    FilledWindow filled;
    auto* field = filled.window.findChild<QLineEdit*>("IC503_7");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        field->setText(flip ? "9" : "3.6");
        filled.window.board().select(pointByField(flip ? "IC503_7" : "IC302_3"));
        refreshTick(filled.window.board().model(), filled.window);
    }
}
BENCHMARK(BM_WindowTickWithChanges);

// A megabyte of digits pasted into one field.
void BM_WindowTickWithPastedMegabyte(benchmark::State& state) {
    FilledWindow filled("IC303_1");
    for (auto _ : state)
        refreshTick(filled.window.board().model(), filled.window);
}
BENCHMARK(BM_WindowTickWithPastedMegabyte)->Unit(benchmark::kMicrosecond);

// A keystroke in a field until the board signals the reading: the key event, the field's edit and
// the model's change. Keys 0 and Backspace in turn, so that the text stays short.
void BM_KeystrokeToBoardSignal(benchmark::State& state) {
    FilledWindow filled;
    auto* field = filled.window.findChild<QLineEdit*>("IC503_7");
    field->setFocus();
    field->end(false);
    using Clock = std::chrono::steady_clock;
    Clock::time_point signalled;
    QObject::connect(&filled.window.board(), &Board::readingChanged, field,
                     [&signalled] { signalled = Clock::now(); });
    bool typing = true;
    for (auto _ : state) {
        const Clock::time_point pressed = Clock::now();
        QTest::keyClick(field, typing ? Qt::Key_0 : Qt::Key_Backspace);
        state.SetIterationTime(std::chrono::duration<double>(signalled - pressed).count());
        typing = !typing;
    }
}
BENCHMARK(BM_KeystrokeToBoardSignal)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A keystroke that turns a reading from green to red, or back, until the field shows the colour: the
// window's own 100 ms tick colours it. Each key comes at another point of the tick's interval (a step
// of 37 ms), so that the mean is about half the interval and the longest nearly all of it.
void BM_KeystrokeToFieldColour(benchmark::State& state) {
    FilledWindow filled;
    auto* field = filled.window.findChild<QLineEdit*>("IC503_7");
    field->setText("3");
    field->setFocus();
    field->end(false);
    QApplication::processEvents();
    using Clock = std::chrono::steady_clock;
    bool typing = true;
    int step = 0;
    double longest = 0;
    for (auto _ : state) {
        const Clock::time_point keyAt = Clock::now() + std::chrono::milliseconds(++step * 37 % 100);
        while (Clock::now() < keyAt)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const QColor expected =
            typing ? QColor(255, 0, 0) : QColor(0, 255, 0); // "30" out of range, "3" in it
        const Clock::time_point pressed = Clock::now();
        QTest::keyClick(field, typing ? Qt::Key_0 : Qt::Key_Backspace);
        while (field->palette().color(QPalette::Base) != expected)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        typing = !typing;
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_KeystrokeToFieldColour)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace harnvik
