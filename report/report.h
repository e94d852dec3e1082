#pragma once

#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik::report {

// What a repair record holds: every pin's reading as typed and its verdict, component by component
// in the window's frame order.
struct ReportRow {
    const MeasurementPoint* point;
    std::u16string reading; // exactly as typed
    ReadingStatus status;
};

struct ComponentTable {
    const PointGroup* group;
    std::vector<ReportRow> rows;
};

struct Report {
    std::u16string reference; // the board or job reference; may be empty
    std::string dateTime;     // local, ISO 8601
    std::vector<ComponentTable> components;
    int inRange = 0;
    int outOfRange = 0;
    int notMeasured = 0;
};

inline constexpr std::string_view reportTitle = "Harnvik fault-finding report";

Report makeReport(const std::function<std::u16string(const MeasurementPoint&)>& fieldText,
                  std::u16string reference, std::string dateTime);

// "44 measured: 40 in range, 4 out of range; 1 not measured"
std::string summaryLine(const Report& report);

// UTF-8 of a field's text; a lone surrogate becomes U+FFFD, so the output is always valid.
std::string toUtf8(std::u16string_view text);

// The report as CSV: UTF-8, a header line, RFC 4180 quoting, CRLF line ends. A text that is not a
// reading and begins as a spreadsheet formula would gets a leading apostrophe.
std::string reportCsv(const Report& report);
inline constexpr std::string_view csvHeader = "component,pin,field,expected,range,reading,verdict";

// A reference made safe for a file name: letters, digits, '-', '_' and '.' stay, anything else
// becomes '_'; at most 40 characters, never starting with a dot.
std::string fileNameSafe(std::u16string_view reference);

} // namespace harnvik::report
