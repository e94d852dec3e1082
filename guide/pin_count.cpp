/*
 * Counts the pins by what each shows and says that count in words, and walks the pins that
 * disagree with the known-good boards. A pin differs when the board model gives, for any reading
 * kind, a comparison that does not agree. countPins tests a pin as red first, then as differing,
 * then by its DC verdict, so each pin lands in one count only.
 */
#include "guide/pin_count.h"

#include "guide/board_model.h"
#include "guide/known_good.h"

#include <algorithm>

namespace harnvik {

namespace {

// The pins that differ named in the count; the rest are counted.
constexpr std::size_t differingNamed = 3;

// Names only the pins kept in count.differing and sums up the rest: 5 differing with 3 named gives
// "5 differ (A, B, C and 2 more)".
std::string differingInWords(const PinCount& count) {
    std::string words = count.differs == 1 ? "1 differs" : std::to_string(count.differs) + " differ";
    if (count.differing.empty())
        return words;
    words += " (";
    for (std::size_t at = 0; at < count.differing.size(); ++at) {
        const MeasurementPoint& point = *count.differing[at];
        words += (at == 0 ? "" : ", ") + std::string(point.group().designator) + " pin " +
                 std::to_string(point.pin);
    }
    if (count.differs > static_cast<int>(count.differing.size()))
        words += " and " + std::to_string(count.differs - static_cast<int>(count.differing.size())) + " more";
    return words + ')';
}

} // namespace

bool differsFromKnownGood(const BoardModel& model, const MeasurementPoint& point) {
    return std::ranges::any_of(readingKinds, [&](const ReadingKindRow& row) {
        const std::optional<Comparison> comparison = model.comparisonOf(point, row.kind);
        return comparison && !comparison->agrees;
    });
}

const MeasurementPoint* nextDiffering(const BoardModel& model, const MeasurementPoint* from) {
    // With nothing selected, the search starts at the last index, so the first step wraps round to
    // index 0, the first pin.
    const std::size_t start = from == nullptr ? measurementPoints.size() - 1 : from->index();
    // Steps 1 to 45 visit every other pin once and `from` itself last, so a selected pin that is
    // the only one differing is returned again.
    for (std::size_t step = 1; step <= measurementPoints.size(); ++step) {
        const MeasurementPoint& point = measurementPoints[(start + step) % measurementPoints.size()];
        if (differsFromKnownGood(model, point))
            return &point;
    }
    return nullptr;
}

PinCount countPins(const BoardModel& model) {
    PinCount count;
    // Whether "differs" is said at all depends only on whether any known-good boards are held.
    count.compared = !model.knownGood().empty();
    for (const MeasurementPoint& point : measurementPoints) {
        const Verdict verdict = model.verdictOf(point);
        // A red pin counts as out of range even when it also differs, so differing never hides a
        // bad or missing reading.
        if (verdict == Verdict::OutOfRange || verdict == Verdict::NotAReading) {
            ++count.outOfRange;
        } else if (differsFromKnownGood(model, point)) {
            ++count.differs;
            if (count.differing.size() < differingNamed)
                count.differing.push_back(&point);
        } else if (verdict == Verdict::InRange) {
            ++count.inRange;
        } else {
            ++count.notMeasured;
        }
    }
    return count;
}

std::string pinCountInWords(const PinCount& count) {
    const int pins = count.inRange + count.outOfRange + count.differs + count.notMeasured;
    std::string words = std::to_string(pins) + " pins: ";
    if (count.compared)
        words += differingInWords(count) + ", ";
    return words + std::to_string(count.inRange) + " in range, " + std::to_string(count.outOfRange) +
           " out of range, " + std::to_string(count.notMeasured) + " not measured";
}

} // namespace harnvik
