#include "report/report.h"

#include "window/layout.h"

#include <algorithm>

namespace harnvik::report {

namespace {

constexpr std::size_t maxReferenceInFileName = 40;

bool startsLikeAFormula(std::u16string_view text) {
    return !text.empty() && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
                             text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r');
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

Report makeReport(const std::function<std::u16string(const MeasurementPoint&)>& fieldText,
                  std::u16string reference, std::string dateTime) {
    Report report{std::move(reference), std::move(dateTime), {}, 0, 0, 0};
    for (const layout::FrameLayout& frame : layout::frames) {
        for (const PointGroup& group : pointGroups) {
            if (group.frame != frame.frame)
                continue;
            ComponentTable table{&group, {}};
            for (const MeasurementPoint& point : pointsOf(group)) {
                std::u16string reading = fieldText(point);
                const ReadingStatus status = checkReading(point.rule, reading);
                ++(status == ReadingStatus::Blank     ? report.notMeasured
                   : status == ReadingStatus::InRange ? report.inRange
                                                      : report.outOfRange);
                table.rows.push_back({&point, std::move(reading), status});
            }
            report.components.push_back(std::move(table));
        }
    }
    return report;
}

std::string summaryLine(const Report& report) {
    return std::to_string(report.inRange + report.outOfRange) +
           " measured: " + std::to_string(report.inRange) + " in range, " +
           std::to_string(report.outOfRange) + " out of range; " + std::to_string(report.notMeasured) +
           " not measured";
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

std::string reportCsv(const Report& report) {
    std::string csv(csvHeader);
    csv += "\r\n";
    for (const ComponentTable& table : report.components) {
        for (const ReportRow& row : table.rows) {
            std::string reading = toUtf8(row.reading);
            if (!parseReading(row.reading) && startsLikeAFormula(row.reading))
                reading.insert(0, 1, '\'');
            const MeasurementPoint& point = *row.point;
            const std::string pin = std::to_string(point.pin);
            const std::string range = rangeInWords(point.rule);
            for (const std::string_view field :
                 {table.group->designator, std::string_view(pin), point.field(), point.valueLabel,
                  std::string_view(range), std::string_view(reading), verdictInWords(row.status)}) {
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
