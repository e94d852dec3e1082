// Arbitrary bytes as a CSV report: the reader must refuse them in words or give a whole board, every
// text within its limit, no note with a line break, no time without a reading, no source of an empty
// text, of any kind; and that board,
// written again (its times at an offset of their own), must read back the same.
#include "guide/board_model.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"
#include "report/report.h"
#include "report/report_csv.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using harnvik::measurementPoints;
using harnvik::report::SavedBoard;

bool sameBoard(const SavedBoard& a, const SavedBoard& b) {
    return static_cast<const harnvik::BoardSnapshot&>(a) == b && a.savedAt == b.savedAt;
}

bool holdsALineBreak(const std::u16string& note) {
    return note.find_first_of(u"\r\n\v\f\u0085\u2028\u2029") != std::u16string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const harnvik::report::CsvReadBack read = harnvik::report::readReportCsv(bytes);
    if (!read.board) {
        if (read.problem.empty())
            std::abort();
        return 0;
    }
    const SavedBoard& saved = *read.board;
    if (saved.reference.size() > harnvik::longestReference || saved.boardNote.size() > harnvik::longestNote ||
        holdsALineBreak(saved.boardNote))
        std::abort();
    harnvik::BoardModel board;
    for (const harnvik::MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        if (saved.readings[i].size() > harnvik::longestReading ||
            saved.notes[i].size() > harnvik::longestNote || holdsALineBreak(saved.notes[i]) ||
            saved.takenAtMs[i] < 0 ||
            (saved.readings[i].empty() && (saved.takenAtMs[i] != 0 || !saved.meters[i].empty())))
            std::abort();
        if (saved.diodes[i].size() > harnvik::longestReading ||
            saved.resistances[i].size() > harnvik::longestReading ||
            (saved.diodes[i].empty() && !saved.diodeMeters[i].empty()) ||
            (saved.resistances[i].empty() && !saved.resistanceMeters[i].empty()))
            std::abort();
    }
    board.restore(saved);
    // Offsets in quarter hours up to half a day either way, differing from one instant to the next.
    const harnvik::report::Report report = harnvik::report::makeReport(
        board, saved.savedAt, [](std::int64_t atMs) { return static_cast<int>(atMs % 97 - 48) * 900; });
    const std::string written = harnvik::report::reportCsv(report);
    if (written.size() > harnvik::report::largestWrittenReportBytes)
        std::abort();
    const harnvik::report::CsvReadBack again = harnvik::report::readReportCsv(written);
    if (!again.board || !sameBoard(*again.board, saved))
        std::abort();
    return 0;
}
