#pragma once

#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "report/report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik::report {

// The report as CSV: UTF-8, a header line, RFC 4180 quoting, CRLF line ends, one row per pin. After
// the seven columns of the first version come the reading's source, the board's reference and the
// time of saving (the second version's ten columns), then the pin's note, the board's note and the
// reading's time (the third's thirteen), then the unpowered readings with their sources, the known-good
// values per kind, the number of known-good boards and the comparisons in words. The reference, the time of
// saving and the board's note are on every row, so that the file alone says which board it is. A text that is
// not a reading and begins as a spreadsheet formula would gets a leading apostrophe, and so does any text
// beginning with an apostrophe: reading back takes one off.
std::string reportCsv(const Report& report);
inline constexpr std::string_view csvHeader =
    "component,pin,field,expected,range,reading,verdict,source,reference,saved,note,board note,time,"
    "diode,diode source,resistance,resistance source,known good dc,known good diode,known good resistance,"
    "known good boards,comparison";
inline constexpr std::string_view thirdCsvHeader =
    "component,pin,field,expected,range,reading,verdict,source,reference,saved,note,board note,time";
inline constexpr std::string_view secondCsvHeader =
    "component,pin,field,expected,range,reading,verdict,source,reference,saved";
inline constexpr std::string_view firstCsvHeader = "component,pin,field,expected,range,reading,verdict";

// What a CSV report saved by Harnvik gives back: the board as it was saved (every field's text, where
// it came from, its note and time, the unpowered readings and their sources, the reference and the
// board's note, exactly as they were; no times of the unpowered readings, no known-good boards), and
// when it was saved.
struct SavedBoard : BoardSnapshot {
    std::string savedAt; // empty in a report of the first version
};
struct CsvReadBack {
    std::optional<SavedBoard> board;
    std::string problem; // in words, when board is empty: "it names a pin Harnvik does not know (IC999_1)"
};
// The largest report the writer can write: every reading of each kind, meter, reference and note at
// its limit, each character 3 bytes of UTF-8 (or a doubled quote), with an apostrophe and quotes
// around it, on every row with room for the table's own columns, the times, the known-good values and
// the comparisons. The reader refuses a larger file by its size.
inline constexpr std::size_t largestWrittenReportBytes =
    measurementPoints.size() *
        (3 * (3 * longestReading + 3 * longestMeterName + longestReference + 2 * longestNote) + 1500) +
    300;
inline constexpr std::size_t largestReportBytes = std::size_t{16} << 20;
static_assert(largestReportBytes > largestWrittenReportBytes);
// Reads a report of any version whole, or refuses it: another file (a PDF, one with other line
// ends, a text over its limit) gives a problem, never half a board. Each version is read by its
// own rule: the first's for the apostrophe, no notes or times before the third, no unpowered readings
// before the fourth, whose known-good columns are derived and not read back.
CsvReadBack readReportCsv(std::string_view bytes);

} // namespace harnvik::report
