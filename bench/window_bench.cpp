#include "guide/refresh_tick.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>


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

} // namespace
} // namespace harnvik
