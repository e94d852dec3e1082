#pragma once

#include "guide/board_model.h"
#include "guide/measurement_table.h"
#include "guide/pin_count.h"
#include "guide/reading_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    PinCount count;               // as the board table counts the pins: those that differ named first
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

// A known-good value as the CSV writes it: a plain decimal in the kind's unit, cut to the millionth
// ("3.58", "-0.002", "1200"), or "OL".
std::string plainValue(const KindValue& value);
// The comparisons of a row in one line, kind by kind: "DC volts: 3.58 V on the known-good boards (3);
// this reads 0.42 V lower, differs from the known-good boards | diode: …"; empty without any.
std::string comparisonsInOneLine(const ReportRow& row);

// The pins counted as the board table counts them, those that differ from the known-good boards
// first and named: "45 pins: 1 differs (IC503 pin 7), 26 in range, 5 out of range, 13 not measured";
// with readings of the practice meter, "…; 12 readings from the practice meter", which no one may
// take for measurements.
std::string summaryLine(const Report& report);

// A reference made safe for a file name: letters, digits, '-', '_' and '.' stay, anything else
// becomes '_'; at most 40 characters, never starting with a dot.
std::string fileNameSafe(std::u16string_view reference);

} // namespace harnvik::report
