#pragma once

#include "guide/board_model.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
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
    std::string source; // "typed", the meter's model, or empty for a blank field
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
    int fromPracticeMeter = 0; // of those measured: readings the practice meter made up
};

inline constexpr std::string_view reportTitle = "Harnvik fault-finding report";

// The report of the board as the model holds it: readings, their verdicts and sources, the reference.
Report makeReport(const BoardModel& board, std::string dateTime);

// "44 measured: 40 in range, 4 out of range; 1 not measured"; with readings of the practice meter,
// "44 measured, 12 from the practice meter: 40 in range, …", which no one may take for measurements.
std::string summaryLine(const Report& report);

// UTF-8 of a field's text; a lone surrogate becomes U+FFFD, so the output is always valid.
std::string toUtf8(std::u16string_view text);
// The text of valid UTF-8; nothing for anything else (overlong forms, surrogates, cut sequences).
std::optional<std::u16string> decodeUtf8(std::string_view bytes);

// The report as CSV: UTF-8, a header line, RFC 4180 quoting, CRLF line ends, one row per pin. After
// the seven columns of the first version come the reading's source, the board's reference and the
// time of saving, the last two on every row, so that the file alone says which board it is.
// A text that is not a reading and begins as a spreadsheet formula would gets a leading
// apostrophe, and so does any text beginning with an apostrophe: reading back takes one off.
std::string reportCsv(const Report& report);
inline constexpr std::string_view csvHeader =
    "component,pin,field,expected,range,reading,verdict,source,reference,saved";
inline constexpr std::string_view firstCsvHeader = "component,pin,field,expected,range,reading,verdict";

// What a CSV report saved by Harnvik gives back: every field's text, where it came from and the
// reference, exactly as they were.
struct SavedBoard {
    std::u16string reference;
    std::string savedAt; // empty in a report of the first version
    std::array<std::u16string, measurementPoints.size()> readings{};
    std::array<std::string, measurementPoints.size()> meters{}; // empty: typed
};
struct CsvReadBack {
    std::optional<SavedBoard> board;
    std::string problem; // in words, when board is empty: "it names a pin Harnvik does not know (IC999_1)"
};
// The largest report the writer can write: every reading, meter and reference at its limit, each
// character 3 bytes of UTF-8 (or a doubled quote), with an apostrophe and quotes around it, on
// every row with room for the table's own columns. The reader refuses a larger file by its size.
inline constexpr std::size_t largestWrittenReportBytes =
    measurementPoints.size() * (3 * (longestReading + longestMeterName + longestReference) + 400) + 200;
inline constexpr std::size_t largestReportBytes = std::size_t{16} << 20;
static_assert(largestReportBytes > largestWrittenReportBytes);
// Reads a report of either version whole, or refuses it: another file (a PDF, one with other line
// ends, a text over its limit) gives a problem, never half a board. Reports of the first version
// are read by their own rule for the apostrophe.
CsvReadBack readReportCsv(std::string_view bytes);

// A reference made safe for a file name: letters, digits, '-', '_' and '.' stay, anything else
// becomes '_'; at most 40 characters, never starting with a dot.
std::string fileNameSafe(std::u16string_view reference);

} // namespace harnvik::report
