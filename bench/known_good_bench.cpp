#include "guide/known_good.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace harnvik {
namespace {

// Ten good boards, every pin of every kind measured, a few kΩ or open, each board a little apart.
std::vector<KnownGoodBoard> tenGoodBoards() {
    std::vector<KnownGoodBoard> boards(10);
    for (std::size_t b = 0; b < boards.size(); ++b) {
        boards[b].reference = u"SN " + std::u16string(1, static_cast<char16_t>(u'0' + b));
        boards[b].savedAtMs = static_cast<std::int64_t>(b);
        for (const MeasurementPoint& point : measurementPoints) {
            const auto last = static_cast<char16_t>(u'0' + (b + point.index()) % 10);
            boards[b].text(point, ReadingKind::DcVolts) = std::u16string(u"3.60") + last;
            boards[b].text(point, ReadingKind::Diode) = std::u16string(u"0.51") + last;
            boards[b].text(point, ReadingKind::Resistance) =
                point.index() % 7 == 0 ? u"OL" : std::u16string(u"1.2") + last + u"k";
        }
    }
    return boards;
}

// The known-good values of 45 pins × 3 kinds from 10 boards, and each of this board's 135 readings
// compared with them and said in words: what choosing a set of good boards costs before the table
// shows it.
void BM_KnownGoodComparison(benchmark::State& state) {
    const std::vector<KnownGoodBoard> boards = tenGoodBoards();
    const KnownGoodBoard& measured = boards[3];
    for (auto _ : state) {
        const KnownGoodSet set(boards);
        int differs = 0;
        std::size_t words = 0;
        for (const MeasurementPoint& point : measurementPoints) {
            for (const ReadingKindRow& row : readingKinds) {
                const std::optional<KnownGoodValue>& known = set.value(point, row.kind);
                const std::optional<KindValue> reading =
                    parseKindReading(row.kind, measured.text(point, row.kind));
                if (!known || !reading)
                    continue;
                differs += compare(row.kind, *reading, known->median).agrees ? 0 : 1;
                words += comparisonInWords(row.kind, *known, *reading).size();
            }
        }
        benchmark::DoNotOptimize(differs);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_KnownGoodComparison)->Unit(benchmark::kMicrosecond);

// The comparisons alone, with the set already chosen: what each change of a reading costs.
void BM_CompareEveryPinWithTheSet(benchmark::State& state) {
    const std::vector<KnownGoodBoard> boards = tenGoodBoards();
    const KnownGoodSet set(boards);
    const KnownGoodBoard& measured = boards[3];
    for (auto _ : state) {
        int differs = 0;
        for (const MeasurementPoint& point : measurementPoints)
            for (const ReadingKindRow& row : readingKinds)
                if (const auto& known = set.value(point, row.kind))
                    if (const auto reading = parseKindReading(row.kind, measured.text(point, row.kind)))
                        differs += compare(row.kind, *reading, known->median).agrees ? 0 : 1;
        benchmark::DoNotOptimize(differs);
    }
}
BENCHMARK(BM_CompareEveryPinWithTheSet)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace harnvik
