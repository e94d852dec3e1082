/*
 * Counts the measured pins by what they show and words the count for display. countPins walks
 * measurementPoints once and puts each pin in exactly one bucket, trying red pins first, then the
 * known-good comparison through differsFromKnownGood, then the in-range verdict. pinCountInWords
 * sums the buckets back into a total, and it says and names the differing pins only when
 * known-good boards were loaded. nextDiffering walks the same table round in a circle and uses the
 * same test for a differing pin.
 */
#include "table/pin_count.h"

#include "core/text.h"
#include "guide/board_model.h"
#include "guide/known_good.h"

#include <QStringList>

#include <algorithm>

namespace harnvik::table {

namespace {

// The pins that differ named in the count; the rest are counted.
constexpr std::size_t differingNamed = 3;

// Chooses the number form, so 1 gives "1 differs" and 2 gives "2 differ". It then lists the pins
// held in count.differing, and the last named pin takes the rest as " and N more": with 5
// differing and 3 named, the result reads "5 differ (A pin 1, B pin 2, C pin 3 and 2 more)".
QString differingInWords(const PinCount& count) {
    QString words =
        count.differs == 1 ? QStringLiteral("1 differs") : QStringLiteral("%1 differ").arg(count.differs);
    QStringList named;
    for (const MeasurementPoint* point : count.differing)
        named << QStringLiteral("%1 pin %2").arg(latin1(point->group().designator)).arg(point->pin);
    // With no pin held, as when none differs, only the bare count is said, such as "0 differ".
    if (named.isEmpty())
        return words;
    if (count.differs > static_cast<int>(named.size()))
        named.last() += QStringLiteral(" and %1 more").arg(count.differs - named.size());
    return words + QStringLiteral(" (") + named.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

// A reading kind with no comparison, an empty optional, counts as agreeing. The pin differs only
// if some kind has a comparison that disagrees.
bool differsFromKnownGood(const BoardModel& model, const MeasurementPoint& point) {
    return std::ranges::any_of(readingKinds, [&](const ReadingKindRow& row) {
        const std::optional<Comparison> comparison = model.comparisonOf(point, row.kind);
        return comparison && !comparison->agrees;
    });
}

const MeasurementPoint* nextDiffering(const BoardModel& model, const MeasurementPoint* from) {
    // With no `from`, the search starts at the last index, so step 1 wraps to index 0. Otherwise
    // it begins just after `from`, wraps past the end and checks `from` itself last, so a single
    // differing pin finds itself again. With 45 points and `from` at index 44, step 1 gives index
    // 0.
    const std::size_t start = from == nullptr ? measurementPoints.size() - 1 : from->index();
    for (std::size_t step = 1; step <= measurementPoints.size(); ++step) {
        const MeasurementPoint& point = measurementPoints[(start + step) % measurementPoints.size()];
        if (differsFromKnownGood(model, point))
            return &point;
    }
    return nullptr;
}

PinCount countPins(const BoardModel& model) {
    PinCount count;
    // Differing is said only when the model holds any known-good boards.
    count.compared = !model.knownGood().empty();
    for (const MeasurementPoint& point : measurementPoints) {
        const Verdict verdict = model.verdictOf(point);
        // Red pins are counted first, so a pin that is both red and differing counts once, as out
        // of range.
        if (verdict == Verdict::OutOfRange || verdict == Verdict::NotAReading) {
            ++count.outOfRange;
        } else if (differsFromKnownGood(model, point)) {
            ++count.differs;
            // Only the first three differing pins in table order are kept for naming. `differs`
            // still counts all of them.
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

QString pinCountInWords(const PinCount& count) {
    // The total is the sum of the four buckets, and it includes differing pins even when
    // `compared` is false and their part is left unsaid.
    const int pins = count.inRange + count.outOfRange + count.differs + count.notMeasured;
    QStringList parts;
    if (count.compared)
        parts << differingInWords(count);
    parts << QStringLiteral("%1 in range").arg(count.inRange)
          << QStringLiteral("%1 out of range").arg(count.outOfRange)
          << QStringLiteral("%1 not measured").arg(count.notMeasured);
    return QStringLiteral("%1 pins: ").arg(pins) + parts.join(QStringLiteral(", "));
}

} // namespace harnvik::table
