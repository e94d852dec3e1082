#include "table/pin_count.h"

#include "guide/board_model.h"
#include "guide/known_good.h"

#include <QStringList>

#include <algorithm>

namespace harnvik::table {

bool differsFromKnownGood(const BoardModel& model, const MeasurementPoint& point) {
    return std::ranges::any_of(readingKinds, [&](const ReadingKindRow& row) {
        const std::optional<Comparison> comparison = model.comparisonOf(point, row.kind);
        return comparison && !comparison->agrees;
    });
}

PinCount countPins(const BoardModel& model) {
    PinCount count;
    count.compared = !model.knownGood().empty();
    for (const MeasurementPoint& point : measurementPoints) {
        const Verdict verdict = model.verdictOf(point);
        if (verdict == Verdict::OutOfRange || verdict == Verdict::NotAReading)
            ++count.outOfRange;
        else if (differsFromKnownGood(model, point))
            ++count.differs;
        else if (verdict == Verdict::InRange)
            ++count.inRange;
        else
            ++count.notMeasured;
    }
    return count;
}

QString pinCountInWords(const PinCount& count) {
    const int pins = count.inRange + count.outOfRange + count.differs + count.notMeasured;
    QStringList parts{QStringLiteral("%1 in range").arg(count.inRange),
                      QStringLiteral("%1 out of range").arg(count.outOfRange)};
    if (count.compared)
        parts << (count.differs == 1 ? QStringLiteral("1 differs")
                                     : QStringLiteral("%1 differ").arg(count.differs));
    parts << QStringLiteral("%1 not measured").arg(count.notMeasured);
    return QStringLiteral("%1 pins: ").arg(pins) + parts.join(QStringLiteral(", "));
}

} // namespace harnvik::table
