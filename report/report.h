#pragma once

#include "guide/board_model.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik::report {

// What a repair record holds: every pin's reading as typed, its verdict, source, note and time,
// component by component in the window's frame order.
struct ReportRow {
    const MeasurementPoint* point;
    std::u16string reading; // exactly as typed
    Verdict verdict;
    std::string source; // "typed", the meter's model, or empty for a blank field
    std::u16string note;
    std::string takenAt; // the reading's local time in ISO 8601 with its offset; empty when none is known
    // The unpowered readings exactly as kept, and their sources as for the reading.
    std::u16string diode;
    std::string diodeSource;
    std::u16string resistance;
    std::string resistanceSource;
    // Per kind of reading (DC volts, diode, resistance): the known-good value as a plain number in the
    // kind's unit ("3.58", "1200", "OL"), and the reading against it in words, "differs from the
    // known-good boards" added when it is off by more than its limit; both empty where there is none.
    std::array<std::string, readingKinds.size()> knownGood{};
    std::array<std::string, readingKinds.size()> comparisons{};
    std::array<bool, readingKinds.size()> differs{};
};

struct ComponentTable {
    const PointGroup* group;
    std::vector<ReportRow> rows;
};

struct Report {
    std::u16string reference; // the board or job reference; may be empty
    std::string dateTime;     // local, ISO 8601
    std::u16string boardNote;
    std::vector<ComponentTable> components;
    int inRange = 0;
    int outOfRange = 0; // not a reading counts here too, as its colour says
    int notMeasured = 0;
    int fromPracticeMeter = 0;    // of those measured: readings the practice meter made up
    int knownGoodBoards = 0;      // the known-good boards compared with; 0: none chosen
    std::string knownGoodInWords; // "known good: 3 boards: SN 12, SN 40, SN 77"; empty with none
};

inline constexpr std::string_view reportTitle = "Harnvik fault-finding report";

// The local time's offset from UTC, in seconds east, at an instant in milliseconds since the epoch.
using UtcOffsetAt = std::function<int(std::int64_t atMs)>;

// The report of the board as the model holds it: readings, their verdicts, sources, notes and times,
// the reference and the board's note. Times are written in local time as utcOffsetAt gives it.
Report makeReport(const BoardModel& board, std::string dateTime, const UtcOffsetAt& utcOffsetAt);

// A reading's time as the report writes it: "2026-12-14T10:42:07.120+01:00", the local time of the
// instant at the given offset (whole minutes of it), to the millisecond. Empty for an instant
// outside the times a reading can have: after the epoch and before the year 9999.
std::string isoTimeText(std::int64_t atMs, int utcOffsetSeconds);
// The instant of such a text (also with "Z" for the offset, or without milliseconds); nothing for
// any other text or for an instant outside those times.
std::optional<std::int64_t> instantOfIsoTime(std::string_view text);

// A known-good value as the CSV writes it: a plain decimal in the kind's unit, cut to the millionth
// ("3.58", "-0.002", "1200"), or "OL".
std::string plainValue(const KindValue& value);
// The comparisons of a row in one line, kind by kind: "DC volts: 3.58 V on the known-good boards (3);
// this reads 0.42 V lower, differs from the known-good boards | diode: …"; empty without any.
std::string comparisonsInOneLine(const ReportRow& row);

// "44 measured: 40 in range, 4 out of range; 1 not measured"; with readings of the practice meter,
// "44 measured, 12 from the practice meter: 40 in range, …", which no one may take for measurements.
std::string summaryLine(const Report& report);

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

// What a CSV report saved by Harnvik gives back: every field's text, where it came from, its note
// and time, the reference and the board's note, exactly as they were.
struct SavedBoard {
    std::u16string reference;
    std::u16string boardNote;
    std::string savedAt; // empty in a report of the first version
    std::array<std::u16string, measurementPoints.size()> readings{};
    std::array<std::string, measurementPoints.size()> meters{}; // empty: typed
    std::array<std::u16string, measurementPoints.size()> notes{};
    std::array<std::int64_t, measurementPoints.size()> takenAtMs{}; // 0: none kept (older reports)
    // The unpowered readings, as kept (empty in reports before them), and their sources (empty: typed).
    std::array<std::u16string, measurementPoints.size()> diodes{};
    std::array<std::string, measurementPoints.size()> diodeMeters{};
    std::array<std::u16string, measurementPoints.size()> resistances{};
    std::array<std::string, measurementPoints.size()> resistanceMeters{};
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

// A reference made safe for a file name: letters, digits, '-', '_' and '.' stay, anything else
// becomes '_'; at most 40 characters, never starting with a dot.
std::string fileNameSafe(std::u16string_view reference);

} // namespace harnvik::report
