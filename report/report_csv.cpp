#include "report/report_csv.h"

#include "guide/utf8.h"
#include "report/report_time.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace harnvik::report {

namespace {

bool startsLikeAFormula(std::u16string_view text) {
    return !text.empty() && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
                             text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r');
}

// A tab, a carriage return or a line feed: pasted into a spreadsheet, a text is split into cells
// there, and each cell after one is read as if it began the text.
bool isCellBreak(char16_t c) {
    return c == u'\t' || c == u'\r' || c == u'\n';
}

// What the writer guards in a cell after a break: what a spreadsheet takes for a formula, and an
// apostrophe of its own, so that reading back takes off exactly the ones put in.
bool guardedAfterABreak(std::u16string_view rest) {
    return !rest.empty() && (rest.front() == u'=' || rest.front() == u'+' || rest.front() == u'-' ||
                             rest.front() == u'@' || rest.front() == u'\'');
}

// A text for the CSV: an apostrophe before what a spreadsheet would take for a formula, and before
// an apostrophe of its own, so that reading back takes exactly one off; the same after each tab or
// line break, where a paste starts another cell. A reading of its kind at the start gets none.
std::string protectedText(std::u16string_view text, bool isReading) {
    std::u16string guarded;
    guarded.reserve(text.size() + 1);
    if ((!isReading && startsLikeAFormula(text)) || text.starts_with(u'\''))
        guarded += u'\'';
    for (std::size_t at = 0; at < text.size(); ++at) {
        guarded += text[at];
        if (isCellBreak(text[at]) && guardedAfterABreak(text.substr(at + 1)))
            guarded += u'\'';
    }
    return utf8Of(guarded);
}

// The apostrophes the writer of today put after a break: one before a text that it guards.
void takeOffGuardsAfterBreaks(std::u16string& text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        kept += text[at];
        const std::u16string_view rest = std::u16string_view(text).substr(at + 1);
        if (isCellBreak(text[at]) && rest.starts_with(u'\'') && guardedAfterABreak(rest.substr(1)))
            ++at;
    }
    text = std::move(kept);
}

// A source as the row holds it, UTF-8 from a meter; what is none becomes one U+FFFD.
std::string protectedSource(std::string_view source) {
    return protectedText(decodeUtf8(source).value_or(std::u16string(u"\uFFFD")), false);
}

// Whether a text ends in the unit "mV" (blanks after it aside), which the first version did not read.
bool endsInMillivolts(std::u16string_view text) {
    const std::size_t last = text.find_last_not_of(u" \t");
    return last != std::u16string_view::npos && last >= 1 && (text[last] == u'V' || text[last] == u'v') &&
           text[last - 1] == u'm';
}

// The second and later versions take exactly one apostrophe off any text. The first put one only
// before a non-reading that looked like a formula, and knew readings in volts alone. The fourth
// guards what follows a tab or a line break too.
void takeOffProtection(int version, std::u16string& text) {
    if (version >= 4)
        takeOffGuardsAfterBreaks(text);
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

// What every row repeats of the board, made ready once.
struct BoardColumns {
    std::string reference;
    std::string boardNote;
    std::string knownGoodBoards; // empty without any
};

void appendRow(std::string& csv, const Report& report, const BoardColumns& board, const PointGroup& group,
               const ReportRow& row) {
    const std::string reading = protectedText(row.reading, parseReading(row.reading).has_value());
    const std::string source = protectedSource(row.source);
    const std::string note = protectedText(row.note, false);
    const std::string diode =
        protectedText(row.diode, parseKindReading(ReadingKind::Diode, row.diode).has_value());
    const std::string diodeSource = protectedSource(row.diodeSource);
    const std::string resistance =
        protectedText(row.resistance, parseKindReading(ReadingKind::Resistance, row.resistance).has_value());
    const std::string resistanceSource = protectedSource(row.resistanceSource);
    const std::string comparison = comparisonsInOneLine(row);
    const MeasurementPoint& point = *row.point;
    const std::string pin = std::to_string(point.pin);
    const std::string range = rangeInWords(point.rule);
    const std::string_view verdict =
        row.verdict == Verdict::NotMeasured ? std::string_view() : verdictInWords(row.verdict);
    for (const std::string_view field : {group.designator,
                                         std::string_view(pin),
                                         point.field(),
                                         point.valueLabel,
                                         std::string_view(range),
                                         std::string_view(reading),
                                         verdict,
                                         std::string_view(source),
                                         std::string_view(board.reference),
                                         std::string_view(report.dateTime),
                                         std::string_view(note),
                                         std::string_view(board.boardNote),
                                         std::string_view(row.takenAt),
                                         std::string_view(diode),
                                         std::string_view(diodeSource),
                                         std::string_view(resistance),
                                         std::string_view(resistanceSource),
                                         std::string_view(row.knownGood[0]),
                                         std::string_view(row.knownGood[1]),
                                         std::string_view(row.knownGood[2]),
                                         std::string_view(board.knownGoodBoards),
                                         std::string_view(comparison)}) {
        csv += csvField(field);
        csv += ',';
    }
    csv.back() = '\r';
    csv += '\n';
}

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

// Why a file is no report before its lines are read: its size, a PDF, other line ends.
// The byte-order marks another program may put first. A Harnvik report has none, and a file with
// one is refused by its name rather than as one that lacks the header.
struct ByteOrderMark {
    std::string_view bytes;
    std::string_view problem;
};
constexpr std::array<ByteOrderMark, 3> byteOrderMarks{{
    {"\xEF\xBB\xBF", "it begins with a UTF-8 byte-order mark, which a Harnvik report does not have"},
    {"\xFF\xFE",
     "it begins with a UTF-16 byte-order mark: it is UTF-16 text, where a Harnvik report is UTF-8"},
    {"\xFE\xFF",
     "it begins with a UTF-16 byte-order mark: it is UTF-16 text, where a Harnvik report is UTF-8"},
}};
static_assert(byteOrderMarks.size() == 3);

std::string problemOfTheWhole(std::string_view bytes) {
    if (bytes.size() > largestReportBytes)
        return "it is larger than " + std::to_string(largestReportBytes >> 20) + " MiB";
    for (const ByteOrderMark& mark : byteOrderMarks)
        if (bytes.starts_with(mark.bytes))
            return std::string(mark.problem);
    if (bytes.starts_with("%PDF-"))
        return "it is a PDF, not a CSV report";
    if (bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos)
        return "its lines end in a single carriage return, where a Harnvik report's end in a carriage return "
               "and a line feed";
    return {};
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

const CsvVersion* versionOf(const Record& header) {
    std::string names;
    for (const std::string& name : header)
        names += (names.empty() ? "" : ",") + name;
    const auto version = std::ranges::find(csvVersions, names, &CsvVersion::header);
    return version == csvVersions.end() ? nullptr : &*version;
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

// A row's texts, decoded and held to their limits; empty where its version has none.
struct RowTexts {
    std::u16string reading;
    std::u16string source;
    std::u16string reference;
    std::u16string note;
    std::u16string boardNote;
    std::u16string diode;
    std::u16string diodeSource;
    std::u16string resistance;
    std::u16string resistanceSource;
};

// The texts of a row, in the order they are checked, from the version that added each: its limit
// and its name in words, the pin's own ending in " of pin 7 of IC503".
struct RowText {
    int sinceVersion;
    Column column;
    HeldText kind;
    std::string_view inWords;
    bool ofThePin;
    std::u16string RowTexts::*value;
};
constexpr std::array<RowText, 9> rowTexts{{
    {1, Column::Reading, HeldText::Reading, "reading", true, &RowTexts::reading},
    {2, Column::Source, HeldText::MeterName, "meter's name", true, &RowTexts::source},
    {2, Column::Reference, HeldText::Reference, "reference", false, &RowTexts::reference},
    {3, Column::Note, HeldText::Note, "note", true, &RowTexts::note},
    {3, Column::BoardNote, HeldText::Note, "board note", false, &RowTexts::boardNote},
    {4, Column::Diode, HeldText::Reading, "diode reading", true, &RowTexts::diode},
    {4, Column::DiodeSource, HeldText::MeterName, "diode reading's meter", true, &RowTexts::diodeSource},
    {4, Column::Resistance, HeldText::Reading, "resistance reading", true, &RowTexts::resistance},
    {4, Column::ResistanceSource, HeldText::MeterName, "resistance reading's meter", true,
     &RowTexts::resistanceSource},
}};
static_assert(rowTexts.size() == 9);

// A text over its limit, in words: "the note of pin 7 of IC503 is longer than 500 characters".
std::string tooLong(std::string_view what, std::size_t limit) {
    return "the " + std::string(what) + " is longer than " + std::to_string(limit) + " characters";
}

// The row's texts of its version, or why not: one that is no UTF-8, or over its limit.
std::string decodeRow(const Record& record, int version, const std::string& ofPin, RowTexts& texts) {
    for (const RowText& text : rowTexts) {
        if (text.sinceVersion > version)
            continue;
        std::optional<std::u16string> decoded = decodeUtf8(record[at(text.column)]);
        if (!decoded)
            return "it is not UTF-8 text";
        std::u16string& value = texts.*text.value;
        value = std::move(*decoded);
        takeOffProtection(version, value);
        const std::size_t limit = limitOf(text.kind).longest;
        if (value.size() > limit)
            return tooLong(std::string(text.inWords) + (text.ofThePin ? ofPin : std::string()), limit);
    }
    return {};
}

// The meter's model of a source as sourceInWords says it; none for a typed reading.
std::string meterOfSource(std::u16string_view source) {
    return equalsAscii(source, typedSource) ? std::string() : utf8Of(source);
}

// The board as a report's rows give it, each row read by the rule of the report's version.
class BoardRows {
public:
    BoardRows(int version, std::size_t columnCount)
        : version_(version)
        , columnCount_(columnCount) {}

    // Why a row is refused, in words without its line; empty once it is kept.
    std::string read(const Record& record, bool first);
    CsvReadBack finish();

private:
    std::string keepPin(const MeasurementPoint& point, const Record& record, const RowTexts& texts,
                        const std::string& ofPin);
    std::string agreeOnTheBoard(const Record& record, const RowTexts& texts, bool first);

    int version_;
    std::size_t columnCount_;
    SavedBoard board_;
    std::array<bool, measurementPoints.size()> seen_{};
};

std::string BoardRows::read(const Record& record, bool first) {
    if (record.size() != columnCount_)
        return "a line has " + std::to_string(record.size()) + " columns instead of " +
               std::to_string(columnCount_);
    const MeasurementPoint* point = pointByField(record[2]);
    if (point == nullptr || record[0] != point->group().designator || record[1] != std::to_string(point->pin))
        return "it names a pin Harnvik does not know";
    if (seen_[point->index()])
        return "it holds pin " + record[1] + " of " + record[0] + " twice";
    seen_[point->index()] = true;
    const std::string ofPin = " of pin " + record[1] + " of " + record[0];
    RowTexts texts;
    if (std::string problem = decodeRow(record, version_, ofPin, texts); !problem.empty())
        return problem;
    if (std::string problem = keepPin(*point, record, texts, ofPin); !problem.empty())
        return problem;
    return version_ < 2 ? std::string() : agreeOnTheBoard(record, texts, first);
}

// The pin's texts of the version, with the reading's source and time; a source or time of an
// empty text is none.
std::string BoardRows::keepPin(const MeasurementPoint& point, const Record& record, const RowTexts& texts,
                               const std::string& ofPin) {
    const std::size_t pin = point.index();
    board_.readings[pin] = texts.reading;
    if (version_ >= 2 && !texts.reading.empty())
        board_.meters[pin] = meterOfSource(texts.source);
    if (version_ >= 3) {
        board_.notes[pin] = noteAsKept(texts.note);
        const std::string& time = record[at(Column::Time)];
        if (!time.empty()) {
            const std::optional<std::int64_t> atMs = instantOfIsoTime(time);
            if (!atMs) {
                std::string problem = "the time" + ofPin;
                problem +=
                    " is not a date and time as Harnvik writes it, such as 2026-12-14T10:42:07.120+01:00";
                return problem;
            }
            if (!texts.reading.empty())
                board_.takenAtMs[pin] = *atMs;
        }
    }
    if (version_ >= 4) {
        board_.diodes[pin] = texts.diode;
        if (!texts.diode.empty())
            board_.diodeMeters[pin] = meterOfSource(texts.diodeSource);
        board_.resistances[pin] = texts.resistance;
        if (!texts.resistance.empty())
            board_.resistanceMeters[pin] = meterOfSource(texts.resistanceSource);
    }
    return {};
}

// The reference, the time of saving and the board's note stand on every row: the first row's are
// the board's, and every other row says the same.
std::string BoardRows::agreeOnTheBoard(const Record& record, const RowTexts& texts, bool first) {
    std::u16string boardNote = noteAsKept(texts.boardNote);
    const std::string& savedAt = record[at(Column::Saved)];
    if (first) {
        board_.reference = texts.reference;
        board_.savedAt = savedAt;
        board_.boardNote = std::move(boardNote);
    } else if (texts.reference != board_.reference || savedAt != board_.savedAt ||
               boardNote != board_.boardNote) {
        return "its lines disagree about the board";
    }
    return {};
}

CsvReadBack BoardRows::finish() {
    for (const MeasurementPoint& point : measurementPoints)
        if (!seen_[point.index()])
            return {std::nullopt, "it lacks pin " + std::to_string(point.pin) + " of " +
                                      std::string(point.group().designator) +
                                      ", so it is cut short or not whole"};
    return {std::move(board_), {}};
}

} // namespace

std::string reportCsv(const Report& report) {
    std::string csv(csvHeader);
    csv += "\r\n";
    const BoardColumns board{protectedText(report.reference, false), protectedText(report.boardNote, false),
                             report.knownGoodBoards == 0 ? std::string()
                                                         : std::to_string(report.knownGoodBoards)};
    for (const ComponentTable& table : report.components)
        for (const ReportRow& row : table.rows)
            appendRow(csv, report, board, *table.group, row);
    return csv;
}

CsvReadBack readReportCsv(std::string_view bytes) {
    const auto refused = [](std::string problem) { return CsvReadBack{std::nullopt, std::move(problem)}; };
    if (std::string problem = problemOfTheWhole(bytes); !problem.empty())
        return refused(std::move(problem));
    Records split = splitRecords(bytes);
    if (!split.problem.empty())
        return refused(std::move(split.problem));
    const std::vector<Record>& records = split.records;
    if (records.empty())
        return refused("it is empty");
    const CsvVersion* version = versionOf(records.front());
    if (version == nullptr)
        return refused("it does not begin with the header of a Harnvik report");
    BoardRows rows(version->number, records.front().size());
    for (std::size_t r = 1; r < records.size(); ++r)
        if (std::string problem = rows.read(records[r], r == 1); !problem.empty())
            return refused(problem + " (line " + std::to_string(r + 1) + ")");
    return rows.finish();
}

} // namespace harnvik::report
