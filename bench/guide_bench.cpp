#include "guide/reading_check.h"
#include "guide/refresh_tick.h"

#include "fake_panel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace harnvik {
namespace {

// All 45 fields filled as during a full check of the board, with one pin selected.
void BM_RefreshTick(benchmark::State& state) {
    BoardModel model;
    for (const MeasurementPoint& point : measurementPoints)
        model.setTyped(point, point.rule.kind == RangeRule::Kind::Below ? u"0.02" : u"3.61", 1);
    model.select(pointByField("IC302_3"));
    testing::FakePanel panel;
    for (auto _ : state) {
        refreshTick(model, panel);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefreshTick);

void BM_CheckTypicalReading(benchmark::State& state) {
    const std::u16string text = u"3.61";
    const RangeRule rule = between("2.8", "4.3");
    for (auto _ : state)
        benchmark::DoNotOptimize(checkReading(rule, text));
}
BENCHMARK(BM_CheckTypicalReading);

// A pasted megabyte of digits; the cost must grow linearly with the length.
void BM_CheckLongReading(benchmark::State& state) {
    const std::u16string text(static_cast<std::size_t>(state.range(0)), u'3');
    const RangeRule rule = between("2.8", "4.3");
    for (auto _ : state)
        benchmark::DoNotOptimize(checkReading(rule, text));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckLongReading)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

} // namespace
} // namespace harnvik
