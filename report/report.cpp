/*
 * Builds a report from the board model. makeReport walks pointGroups in order, making one table
 * per group and one row per point, and counts the rows made up by the practice meter; summaryLine
 * adds that count to the pin count in words. plainValue, comparisonsInOneLine and fileNameSafe
 * turn values, comparisons and the reference into text.
 */
#include "report/report.h"

#include "report/report_time.h"

#include <algorithm>
#include <vector>

namespace harnvik::report {

namespace {

constexpr std::size_t maxReferenceInFileName = 40;

// The known-good column is filled whenever a known-good value exists, even for an empty or
// unparsable reading; the comparison and the differs flag need a reading that parses.
void compareWithKnownGood(const BoardModel& board, const MeasurementPoint& point, ReadingKind kind,
                          ReportRow& row) {
    const std::optional<KnownGoodValue>& known = board.knownGood().value(point, kind);
    if (!known)
        return;
    const auto k = static_cast<std::size_t>(kind);
    row.knownGood[k] = plainValue(known->median);
    const std::optional<KindValue> reading = parseKindReading(kind, board.textOf(point, kind));
    if (!reading)
        return;
    row.comparisons[k] = comparisonInWords(kind, *known, *reading);
    row.differs[k] = !compare(kind, *reading, known->median).agrees;
}

// A pin's row: its texts, verdict and sources, its time in local time, its comparisons.
ReportRow rowOf(const BoardModel& board, const MeasurementPoint& point, const UtcOffsetAt& utcOffsetAt) {
    const PinEntry& pin = board.entry(point);
    std::string takenAt;
    // An empty reading, or one with takenAtMs 0, gets no time; the UTC offset is looked up for the
    // reading's own moment.
    if (!pin.reading.empty() && pin.takenAtMs != 0)
        takenAt = isoTimeText(pin.takenAtMs, utcOffsetAt(pin.takenAtMs));
    ReportRow row{.point = &point,
                  .reading = pin.reading,
                  .verdict = board.verdictOf(point),
                  .source = std::string(sourceInWords(pin)),
                  .note = pin.note,
                  .takenAt = std::move(takenAt),
                  .diode = pin.diode.text,
                  .diodeSource = std::string(sourceInWords(pin.diode)),
                  .resistance = pin.resistance.text,
                  .resistanceSource = std::string(sourceInWords(pin.resistance)),
                  .knownGood = {},
                  .comparisons = {},
                  .differs = {}};
    for (const ReadingKindRow& kind : readingKinds)
        compareWithKnownGood(board, point, kind.kind, row);
    return row;
}

// Whether the practice meter made the row's reading up.
bool fromPracticeMeter(const ReportRow& row) {
    return statusOf(row.verdict) != ReadingStatus::Blank && row.source == practiceMeterSource;
}

} // namespace

// halfMicros / 2 (truncated) gives millionths, split into whole units and six fraction digits with
// trailing zeros dropped. Example: -3000001 gives 1500000, so "1", then "-1", fraction "500000"
// trimmed to "5": "-1.5". A negative value that becomes 0 prints "0", not "-0".
std::string plainValue(const KindValue& value) {
    if (value.open)
        return "OL";
    const std::int64_t micros = (value.halfMicros < 0 ? -value.halfMicros : value.halfMicros) / 2;
    std::string text = std::to_string(micros / 1'000'000);
    if (value.halfMicros < 0 && micros != 0)
        text.insert(text.begin(), '-'); // not "-" + text, which MinGW's gcc 12 warns of wrongly
    std::string fraction = std::to_string(micros % 1'000'000);
    fraction.insert(0, 6 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + '.' + fraction;
}

// Kinds without a comparison are skipped; the rest join with " | " in readingKinds order, each
// with the differs marker when the reading disagrees with the known-good median.
std::string comparisonsInOneLine(const ReportRow& row) {
    std::string line;
    for (const ReadingKindRow& kind : readingKinds) {
        const auto k = static_cast<std::size_t>(kind.kind);
        if (row.comparisons[k].empty())
            continue;
        line += (line.empty() ? "" : " | ") + std::string(kind.name) + ": " + row.comparisons[k];
        if (row.differs[k])
            line += ", " + std::string(differsMarker);
    }
    return line;
}

Report makeReport(const BoardModel& board, std::string dateTime, const UtcOffsetAt& utcOffsetAt) {
    Report report;
    report.reference = board.reference();
    report.dateTime = std::move(dateTime);
    report.boardNote = board.boardNote();
    report.knownGoodBoards = static_cast<int>(board.knownGood().names().size());
    report.count = countPins(board);
    if (!board.knownGood().empty())
        report.knownGoodInWords = knownGoodSetInWords(board.knownGood());
    // In the order of the window's frames, which hold the groups in this order.
    for (const PointGroup& group : pointGroups) {
        ComponentTable table{&group, {}};
        for (const MeasurementPoint& point : pointsOf(group)) {
            table.rows.push_back(rowOf(board, point, utcOffsetAt));
            if (fromPracticeMeter(table.rows.back()))
                ++report.fromPracticeMeter;
        }
        report.components.push_back(std::move(table));
    }
    return report;
}

std::string summaryLine(const Report& report) {
    const std::string practice =
        report.fromPracticeMeter == 0 ? std::string()
        : report.fromPracticeMeter == 1
            ? "; 1 reading from the practice meter"
            : "; " + std::to_string(report.fromPracticeMeter) + " readings from the practice meter";
    return pinCountInWords(report.count) + practice;
}

// Keeps at most the first 40 UTF-16 units and turns each unit other than an ASCII letter, digit,
// '-', '_' or '.' into '_'. A leading '.' becomes '_', so ".Board 7/A" gives "_Board_7_A".
std::string fileNameSafe(std::u16string_view reference) {
    std::string safe;
    for (const char16_t c : reference.substr(0, maxReferenceInFileName)) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'-' || c == u'_' || c == u'.';
        safe += kept ? static_cast<char>(c) : '_';
    }
    if (!safe.empty() && safe.front() == '.')
        safe.front() = '_';
    return safe;
}

} // namespace harnvik::report
