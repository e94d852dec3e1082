#include "report/report.h"

#include "guide/utf8.h"

#include <algorithm>
#include <vector>

namespace harnvik::report {

namespace {

constexpr std::size_t maxReferenceInFileName = 40;

bool startsLikeAFormula(std::u16string_view text) {
    return !text.empty() && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
                             text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r');
}

// A text for the CSV: an apostrophe before what a spreadsheet would take for a formula, and before
// an apostrophe of its own, so that reading back takes exactly one off.
std::string protectedText(std::u16string_view text, bool isReading) {
    std::string utf8 = utf8Of(text);
    if ((!isReading && startsLikeAFormula(text)) || text.starts_with(u'\''))
        utf8.insert(0, 1, '\'');
    return utf8;
}

// Whether a text ends in the unit "mV" (blanks after it aside), which the first version did not read.
bool endsInMillivolts(std::u16string_view text) {
    const std::size_t last = text.find_last_not_of(u" \t");
    return last != std::u16string_view::npos && last >= 1 && (text[last] == u'V' || text[last] == u'v') &&
           text[last - 1] == u'm';
}

// The second and later versions take exactly one apostrophe off any text. The first put one only
// before a non-reading that looked like a formula, and knew readings in volts alone.
void takeOffProtection(int version, std::u16string& text) {
    if (!text.starts_with(u'\''))
        return;
    const std::u16string_view rest = std::u16string_view(text).substr(1);
    const bool wasAReading = parseReading(rest).has_value() && !endsInMillivolts(rest);
    if (version > 1 || (startsLikeAFormula(rest) && !wasAReading))
        text.erase(0, 1);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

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

} // namespace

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
    if (!board.knownGood().empty())
        report.knownGoodInWords = knownGoodSetInWords(board.knownGood());
    // In the order of the window's frames, which hold the groups in this order.
    for (const PointGroup& group : pointGroups) {
        ComponentTable table{&group, {}};
        for (const MeasurementPoint& point : pointsOf(group)) {
            const PinEntry& pin = board.entry(point);
            const Verdict verdict = board.verdictOf(point);
            const ReadingStatus status = statusOf(verdict);
            ++(status == ReadingStatus::Blank     ? report.notMeasured
               : status == ReadingStatus::InRange ? report.inRange
                                                  : report.outOfRange);
            std::string source(sourceInWords(pin));
            if (status != ReadingStatus::Blank && source == practiceMeterSource)
                ++report.fromPracticeMeter;
            std::string takenAt;
            if (!pin.reading.empty() && pin.takenAtMs != 0)
                takenAt = isoTimeText(pin.takenAtMs, utcOffsetAt(pin.takenAtMs));
            ReportRow row{.point = &point,
                          .reading = pin.reading,
                          .verdict = verdict,
                          .source = std::move(source),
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
            table.rows.push_back(std::move(row));
        }
        report.components.push_back(std::move(table));
    }
    return report;
}

std::string summaryLine(const Report& report) {
    const std::string practice =
        report.fromPracticeMeter == 0
            ? std::string()
            : ", " + std::to_string(report.fromPracticeMeter) + " from the practice meter";
    return std::to_string(report.inRange + report.outOfRange) + " measured" + practice + ": " +
           std::to_string(report.inRange) + " in range, " + std::to_string(report.outOfRange) +
           " out of range; " + std::to_string(report.notMeasured) + " not measured";
}

namespace {

constexpr std::int64_t msPerMinute = 60'000;
constexpr std::int64_t minutesPerDay = std::int64_t{24} * 60;
constexpr std::int64_t msPerDay = minutesPerDay * msPerMinute;

constexpr std::int64_t floorDivision(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDivision(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
    bool operator==(const CivilDate&) const = default;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floorDivision(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
static_assert(civilFromDays(daysFromCivil(2026, 12, 14)) == CivilDate{2026, 12, 14});
static_assert(daysFromCivil(1970, 1, 1) == 0);

// The times a reading can have: after the epoch (0 is no time at all) and a day short of the year
// 9999, so that any offset keeps a local year of four digits.
constexpr std::int64_t latestTimeMs = (daysFromCivil(9999, 1, 1) - 1) * msPerDay;
constexpr bool isTimeOfAReading(std::int64_t atMs) {
    return atMs > 0 && atMs < latestTimeMs;
}

std::string digits(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') +
           text;
}

// The number of `count` decimal digits at `at`, or nothing.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (const char c : text.substr(at, count)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string isoTimeText(std::int64_t atMs, int utcOffsetSeconds) {
    const std::int64_t offsetMinutes = utcOffsetSeconds / 60;
    if (!isTimeOfAReading(atMs) || offsetMinutes <= -minutesPerDay || offsetMinutes >= minutesPerDay)
        return {};
    const std::int64_t localMs = atMs + offsetMinutes * msPerMinute;
    const std::int64_t days = floorDivision(localMs, msPerDay);
    const std::int64_t msOfDay = localMs - days * msPerDay;
    const CivilDate date = civilFromDays(days);
    const std::int64_t offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Appended piece by piece: "-" + a string is what MinGW's gcc 12 wrongly warns of.
    std::string offsetText(1, offsetMinutes == 0 ? 'Z' : offsetMinutes < 0 ? '-' : '+');
    if (offsetMinutes != 0)
        offsetText += digits(offset / 60, 2) + ':' + digits(offset % 60, 2);
    return digits(date.year, 4) + '-' + digits(date.month, 2) + '-' + digits(date.day, 2) + 'T' +
           digits(msOfDay / 3'600'000, 2) + ':' + digits(msOfDay / msPerMinute % 60, 2) + ':' +
           digits(msOfDay / 1000 % 60, 2) + '.' + digits(msOfDay % 1000, 3) + offsetText;
}

std::optional<std::int64_t> instantOfIsoTime(std::string_view text) {
    // 2026-12-14T10:42:07[.120](Z|+01:00)
    const std::optional<int> year = digitsAt(text, 0, 4);
    const std::optional<int> month = digitsAt(text, 5, 2);
    const std::optional<int> day = digitsAt(text, 8, 2);
    const std::optional<int> hour = digitsAt(text, 11, 2);
    const std::optional<int> minute = digitsAt(text, 14, 2);
    const std::optional<int> second = digitsAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    int milliseconds = 0;
    if (at < text.size() && text[at] == '.') {
        const std::optional<int> fraction = digitsAt(text, at + 1, 3);
        if (!fraction)
            return std::nullopt;
        milliseconds = *fraction;
        at += 4;
    }
    int offsetMinutes = 0;
    if (text.substr(at) != "Z") {
        const std::optional<int> offsetHours = digitsAt(text, at + 1, 2);
        const std::optional<int> offsetRest = digitsAt(text, at + 4, 2);
        if (text.size() != at + 6 || (text[at] != '+' && text[at] != '-') || text[at + 3] != ':' ||
            !offsetHours || !offsetRest || *offsetHours > 23 || *offsetRest > 59)
            return std::nullopt;
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (*offsetHours * 60 + *offsetRest);
    }
    const std::int64_t days = daysFromCivil(*year, *month, *day);
    if (*month < 1 || *month > 12 || civilFromDays(days) != CivilDate{*year, *month, *day} || *hour > 23 ||
        *minute > 59 || *second > 59)
        return std::nullopt;
    const std::int64_t atMs = days * msPerDay + (*hour * 60 + *minute - offsetMinutes) * msPerMinute +
                              std::int64_t{*second} * 1000 + milliseconds;
    if (!isTimeOfAReading(atMs))
        return std::nullopt;
    return atMs;
}

namespace {

using Record = std::vector<std::string>;

struct Records {
    std::vector<Record> records;
    std::string problem;
};

// RFC 4180 as the writer writes it: records end with CRLF (a bare LF is taken too), the last one
// as well; quotes only around a whole field. Anything else is a problem, not a guess.
Records splitRecords(std::string_view csv) {
    Records out;
    Record record;
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            if (!field.empty() || wasQuoted)
                return {{}, "it has a quote inside a field"};
            quoted = true;
            wasQuoted = true;
        } else if (c == ',' || c == '\n' || (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n')) {
            record.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
            if (c != ',') {
                i += c == '\r' ? 1 : 0;
                out.records.push_back(std::move(record));
                record.clear();
            }
        } else if (wasQuoted) {
            return {{}, "it has text after a quoted field"};
        } else {
            field += c;
        }
    }
    if (quoted || !field.empty() || !record.empty() || wasQuoted)
        return {{}, "it is cut short"};
    return out;
}

// The columns of each version, by their place in a row.
enum class Column : std::uint8_t {
    Reading = 5,
    Source = 7,
    Reference,
    Saved,
    Note,
    BoardNote,
    Time,
    Diode,
    DiodeSource,
    Resistance,
    ResistanceSource,
};
constexpr std::size_t at(Column column) {
    return static_cast<std::size_t>(column);
}

// Each version by its header: the second added source, reference and time of saving, the third
// the notes and the readings' times, the fourth the unpowered readings and the known-good columns.
struct CsvVersion {
    std::string_view header;
    int number;
};
constexpr std::array<CsvVersion, 4> csvVersions{{
    {firstCsvHeader, 1},
    {secondCsvHeader, 2},
    {thirdCsvHeader, 3},
    {csvHeader, 4},
}};
static_assert(csvVersions.size() == 4);

// The meter's model of a source as sourceInWords says it; none for a typed reading.
std::string meterOfSource(std::u16string_view source) {
    return equalsAscii(source, typedSource) ? std::string() : utf8Of(source);
}

// A text over its limit, in words: "the note of pin 7 of IC503 is longer than 500 characters".
std::string tooLong(std::string_view what, std::size_t limit) {
    return "the " + std::string(what) + " is longer than " + std::to_string(limit) + " characters";
}

} // namespace

CsvReadBack readReportCsv(std::string_view bytes) {
    const auto refused = [](std::string problem) { return CsvReadBack{std::nullopt, std::move(problem)}; };
    if (bytes.size() > largestReportBytes)
        return refused("it is larger than " + std::to_string(largestReportBytes >> 20) + " MiB");
    if (bytes.starts_with("%PDF-"))
        return refused("it is a PDF, not a CSV report");
    if (bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos)
        return refused("its lines end in a single carriage return, where a Harnvik report's end in a "
                       "carriage return and a line feed");
    Records split = splitRecords(bytes);
    if (!split.problem.empty())
        return refused(std::move(split.problem));
    std::vector<Record>& records = split.records;
    if (records.empty())
        return refused("it is empty");
    std::string header;
    for (const std::string& name : records.front())
        header += (header.empty() ? "" : ",") + name;
    const auto version = std::ranges::find(csvVersions, header, &CsvVersion::header);
    if (version == csvVersions.end())
        return refused("it does not begin with the header of a Harnvik report");
    const int number = version->number;
    const std::size_t columnCount = records.front().size();

    SavedBoard board;
    std::array<bool, measurementPoints.size()> seen{};
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        const std::string line = " (line " + std::to_string(r + 1) + ")";
        if (record.size() != columnCount)
            return refused("a line has " + std::to_string(record.size()) + " columns instead of " +
                           std::to_string(columnCount) + line);
        const MeasurementPoint* point = pointByField(record[2]);
        if (point == nullptr || record[0] != point->group().designator ||
            record[1] != std::to_string(point->pin))
            return refused("it names a pin Harnvik does not know" + line);
        if (seen[point->index()])
            return refused("it holds pin " + record[1] + " of " + record[0] + " twice" + line);
        seen[point->index()] = true;
        const std::string ofPin = " of pin " + record[1] + " of " + record[0];

        // The texts this version has, each with its limit and its name in words.
        struct Text {
            Column column;
            HeldText kind;
            std::string inWords;
            std::u16string value;
        };
        std::vector<Text> texts{{Column::Reading, HeldText::Reading, "reading" + ofPin, {}}};
        if (number >= 2) {
            texts.push_back({Column::Source, HeldText::MeterName, "meter's name" + ofPin, {}});
            texts.push_back({Column::Reference, HeldText::Reference, "reference", {}});
        }
        if (number >= 3) {
            texts.push_back({Column::Note, HeldText::Note, "note" + ofPin, {}});
            texts.push_back({Column::BoardNote, HeldText::Note, "board note", {}});
        }
        if (number >= 4) {
            texts.push_back({Column::Diode, HeldText::Reading, "diode reading" + ofPin, {}});
            texts.push_back({Column::DiodeSource, HeldText::MeterName, "diode reading's meter" + ofPin, {}});
            texts.push_back({Column::Resistance, HeldText::Reading, "resistance reading" + ofPin, {}});
            texts.push_back(
                {Column::ResistanceSource, HeldText::MeterName, "resistance reading's meter" + ofPin, {}});
        }
        for (Text& text : texts) {
            std::optional<std::u16string> decoded = decodeUtf8(record[at(text.column)]);
            if (!decoded)
                return refused("it is not UTF-8 text" + line);
            text.value = std::move(*decoded);
            takeOffProtection(number, text.value);
            const std::size_t limit = limitOf(text.kind).longest;
            if (text.value.size() > limit)
                return refused(tooLong(text.inWords, limit) + line);
        }
        const std::u16string& reading = texts[0].value;
        board.readings[point->index()] = reading;
        if (number < 2)
            continue;
        if (!reading.empty())
            board.meters[point->index()] = meterOfSource(texts[1].value);
        std::u16string boardNote;
        if (number >= 3) {
            board.notes[point->index()] = noteAsKept(texts[3].value);
            boardNote = noteAsKept(texts[4].value);
            const std::string& time = record[at(Column::Time)];
            if (!time.empty()) {
                const std::optional<std::int64_t> atMs = instantOfIsoTime(time);
                if (!atMs) {
                    std::string problem = "the time" + ofPin;
                    problem += " is not a date and time as Harnvik writes it, such as "
                               "2026-12-14T10:42:07.120+01:00";
                    return refused(problem + line);
                }
                if (!reading.empty())
                    board.takenAtMs[point->index()] = *atMs;
            }
        }
        if (number >= 4) {
            const std::size_t pin = point->index();
            board.diodes[pin] = std::move(texts[5].value);
            if (!board.diodes[pin].empty())
                board.diodeMeters[pin] = meterOfSource(texts[6].value);
            board.resistances[pin] = std::move(texts[7].value);
            if (!board.resistances[pin].empty())
                board.resistanceMeters[pin] = meterOfSource(texts[8].value);
        }
        if (r == 1) {
            board.reference = texts[2].value;
            board.savedAt = record[at(Column::Saved)];
            board.boardNote = std::move(boardNote);
        } else if (texts[2].value != board.reference || record[at(Column::Saved)] != board.savedAt ||
                   boardNote != board.boardNote) {
            return refused("its lines disagree about the board" + line);
        }
    }
    for (const MeasurementPoint& point : measurementPoints)
        if (!seen[point.index()])
            return refused("it lacks pin " + std::to_string(point.pin) + " of " +
                           std::string(point.group().designator) + ", so it is cut short or not whole");
    return {std::move(board), {}};
}

std::string reportCsv(const Report& report) {
    std::string csv(csvHeader);
    csv += "\r\n";
    const std::string reference = protectedText(report.reference, false);
    const std::string boardNote = protectedText(report.boardNote, false);
    for (const ComponentTable& table : report.components) {
        for (const ReportRow& row : table.rows) {
            const std::string reading = protectedText(row.reading, parseReading(row.reading).has_value());
            const std::string source =
                protectedText(decodeUtf8(row.source).value_or(std::u16string(u"\uFFFD")), false);
            const std::string note = protectedText(row.note, false);
            const std::string diode =
                protectedText(row.diode, parseKindReading(ReadingKind::Diode, row.diode).has_value());
            const std::string diodeSource =
                protectedText(decodeUtf8(row.diodeSource).value_or(std::u16string(u"\uFFFD")), false);
            const std::string resistance = protectedText(
                row.resistance, parseKindReading(ReadingKind::Resistance, row.resistance).has_value());
            const std::string resistanceSource =
                protectedText(decodeUtf8(row.resistanceSource).value_or(std::u16string(u"\uFFFD")), false);
            const std::string comparison = comparisonsInOneLine(row);
            const std::string boards =
                report.knownGoodBoards == 0 ? std::string() : std::to_string(report.knownGoodBoards);
            const MeasurementPoint& point = *row.point;
            const std::string pin = std::to_string(point.pin);
            const std::string range = rangeInWords(point.rule);
            const std::string_view verdict =
                row.verdict == Verdict::NotMeasured ? std::string_view() : verdictInWords(row.verdict);
            for (const std::string_view field : {table.group->designator,
                                                 std::string_view(pin),
                                                 point.field(),
                                                 point.valueLabel,
                                                 std::string_view(range),
                                                 std::string_view(reading),
                                                 verdict,
                                                 std::string_view(source),
                                                 std::string_view(reference),
                                                 std::string_view(report.dateTime),
                                                 std::string_view(note),
                                                 std::string_view(boardNote),
                                                 std::string_view(row.takenAt),
                                                 std::string_view(diode),
                                                 std::string_view(diodeSource),
                                                 std::string_view(resistance),
                                                 std::string_view(resistanceSource),
                                                 std::string_view(row.knownGood[0]),
                                                 std::string_view(row.knownGood[1]),
                                                 std::string_view(row.knownGood[2]),
                                                 std::string_view(boards),
                                                 std::string_view(comparison)}) {
                csv += csvField(field);
                csv += ',';
            }
            csv.back() = '\r';
            csv += '\n';
        }
    }
    return csv;
}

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
