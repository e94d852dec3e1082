/*
 * Times the parsing of sigrok-cli's meter lines, one at a time and as a 64 KiB block split into
 * lines, reporting lines and bytes per second.
 */
#include "meter/sigrok_output.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace harnvik::meter {
namespace {

// Volts, millivolts with a trailing flag, AC, an infinite reading with a multi-byte unit, and a
// second channel's frequency.
constexpr std::array<std::string_view, 6> typicalLines{
    "P1: 3.601200 V DC", "P1: 12.300 mV DC",     "P1: -500.000 mV DC AUTO",
    "P1: 1.200000 V AC", "P1: inf \xC2\xB5V DC", "P2: 50.000 Hz",
};

void BM_ParseMeterLine(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseMeterLine(typicalLines[i]));
        // Each iteration parses the next line in turn, wrapping after the sixth.
        i = (i + 1) % typicalLines.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_ParseMeterLine);

// What a flood does: 64 KiB as a pipe delivers it, cut into lines and parsed.
void BM_SplitAndParse64KiB(benchmark::State& state) {
    std::string chunk;
    std::size_t lines = 0;
    constexpr std::size_t chunkSize = std::size_t{64} * 1024;
    // Whole lines are appended until the block reaches 64 KiB, so it ends on a newline and may run
    // slightly past that size.
    while (chunk.size() < chunkSize) {
        chunk += typicalLines[lines % typicalLines.size()];
        chunk += '\n';
        ++lines;
    }
    LineSplitter splitter;
    for (auto _ : state)
        splitter.feed(chunk, [](std::string_view line) { benchmark::DoNotOptimize(parseMeterLine(line)); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_SplitAndParse64KiB);

} // namespace
} // namespace harnvik::meter
