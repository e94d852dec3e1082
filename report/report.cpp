#include "report/report.h"

#include "window/layout.h"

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
    std::string utf8 = toUtf8(text);
    if ((!isReading && startsLikeAFormula(text)) || text.starts_with(u'\''))
        utf8.insert(0, 1, '\'');
    return utf8;
}

std::u16string unprotected(std::u16string text) {
    if (text.starts_with(u'\''))
        text.erase(0, 1);
    return text;
}

// The first version put an apostrophe only before a non-reading that looked like a formula.
std::u16string unprotectedFirstVersion(std::u16string text) {
    const std::u16string_view rest = std::u16string_view(text).substr(std::min<std::size_t>(1, text.size()));
    if (text.starts_with(u'\'') && startsLikeAFormula(rest) && !parseReading(rest))
        text.erase(0, 1);
    return text;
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

} // namespace

Report makeReport(const BoardModel& board, std::string dateTime) {
    Report report{board.reference(), std::move(dateTime), {}, 0, 0, 0};
    for (const layout::FrameLayout& frame : layout::frames) {
        for (const PointGroup& group : pointGroups) {
            if (group.frame != frame.frame)
                continue;
            ComponentTable table{&group, {}};
            for (const MeasurementPoint& point : pointsOf(group)) {
                const PinEntry& pin = board.entry(point);
                const ReadingStatus status = statusOf(board.verdictOf(point));
                ++(status == ReadingStatus::Blank     ? report.notMeasured
                   : status == ReadingStatus::InRange ? report.inRange
                                                      : report.outOfRange);
                std::string source(sourceInWords(pin));
                if (status != ReadingStatus::Blank && source == practiceMeterSource)
                    ++report.fromPracticeMeter;
                table.rows.push_back({&point, pin.reading, status, std::move(source)});
            }
            report.components.push_back(std::move(table));
        }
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

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::u16string> decodeUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > bytes.size())
            return std::nullopt;
        char32_t c = length == 1   ? lead
                     : length == 2 ? (lead & 0x1F)
                     : length == 3 ? (lead & 0x0F)
                                   : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr std::array<char32_t, 5> smallestOfLength{0, 0, 0x80, 0x800, 0x10000};
        if (c < smallestOfLength[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return text;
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

constexpr std::size_t sourceColumn = 7;
constexpr std::size_t referenceColumn = 8;
constexpr std::size_t savedColumn = 9;
constexpr std::size_t readingColumn = 5;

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
    const bool firstVersion = header == firstCsvHeader;
    if (!firstVersion && header != csvHeader)
        return refused("it does not begin with the header of a Harnvik report");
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
        std::array<std::u16string, 4> texts; // reading, source, reference, saved
        const std::array<std::size_t, 4> columns{readingColumn, sourceColumn, referenceColumn, savedColumn};
        for (std::size_t k = 0; k < (firstVersion ? 1 : texts.size()); ++k) {
            std::optional<std::u16string> text = decodeUtf8(record[columns[k]]);
            if (!text)
                return refused("it is not UTF-8 text" + line);
            texts[k] =
                firstVersion ? unprotectedFirstVersion(std::move(*text)) : unprotected(std::move(*text));
        }
        const std::array<HeldText, 3> kinds{HeldText::Reading, HeldText::MeterName, HeldText::Reference};
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const TextLimit& limit = limitOf(kinds[k]);
            if (texts[k].size() <= limit.longest)
                continue;
            std::string problem = "the ";
            problem += limit.inWords;
            if (kinds[k] != HeldText::Reference)
                problem += " of pin " + record[1] + " of " + record[0];
            problem += " is longer than " + std::to_string(limit.longest) + " characters";
            return refused(problem + line);
        }
        board.readings[point->index()] = texts[0];
        if (firstVersion)
            continue;
        if (!texts[0].empty() && texts[1] != u"typed")
            board.meters[point->index()] = toUtf8(texts[1]);
        if (r == 1) {
            board.reference = texts[2];
            board.savedAt = record[savedColumn];
        } else if (texts[2] != board.reference || record[savedColumn] != board.savedAt) {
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
    for (const ComponentTable& table : report.components) {
        for (const ReportRow& row : table.rows) {
            const std::string reading = protectedText(row.reading, parseReading(row.reading).has_value());
            const std::string source =
                protectedText(decodeUtf8(row.source).value_or(std::u16string(u"\uFFFD")), false);
            const MeasurementPoint& point = *row.point;
            const std::string pin = std::to_string(point.pin);
            const std::string range = rangeInWords(point.rule);
            for (const std::string_view field :
                 {table.group->designator, std::string_view(pin), point.field(), point.valueLabel,
                  std::string_view(range), std::string_view(reading), verdictInWords(row.status),
                  std::string_view(source), std::string_view(reference), std::string_view(report.dateTime)}) {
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
