#pragma once

#include "guide/board_model.h"
#include "guide/known_good.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace harnvik {

// A diode or resistance reading as kept: its text, the meter's model (empty: typed) and its time.
struct RecoveredUnpowered {
    QString text;
    QString meter;
    std::int64_t takenAtMs{}; // 0: unknown
    bool operator==(const RecoveredUnpowered&) const = default;
};

// What a recovery file keeps of the board under repair: enough to put every field back as it was.
struct RecoveredField {
    QString name;             // the field's object name, "IC503_7"
    QString text;             // exactly as it stood; empty for a pin with a note alone
    QString meter;            // the meter's model as sigrok-cli named it; empty for a typed reading
    std::int64_t takenAtMs{}; // when the reading was taken, milliseconds since the epoch; 0: unknown
    QString note;             // the pin's note, one line
    RecoveredUnpowered diode{};
    RecoveredUnpowered resistance{};
    bool operator==(const RecoveredField&) const = default;
};

// The known-good boards compared with: the files as chosen, and the boards as the set keeps them
// (each text the exact value of a reading of its kind), so that the same set comes back when the
// files are gone. Empty when none were chosen.
struct RecoveredKnownGood {
    std::vector<QString> files;
    std::vector<KnownGoodBoard> boards;
    bool operator==(const RecoveredKnownGood&) const = default;
};
// What a file holds of them at most: as many boards and files as are compared with
// (mostKnownGoodBoards), each file's path and board's file name this long.
inline constexpr std::size_t longestKnownGoodPath = 4096;
// The longest exact value kept of a known-good reading: "-1000000000000.0000005".
inline constexpr std::size_t longestKnownGoodValue = 40;

// What a close with unsaved readings leaves, so that the next start says so in its own words
// rather than as after a crash.
struct ClosedRecord {
    QDateTime at;
    int unsaved{}; // readings of any kind not in a saved report; 0 when only notes were unsaved
    bool operator==(const ClosedRecord&) const = default;
};

struct Recovery {
    QDateTime lastChange;
    QString reference;
    std::vector<RecoveredField> fields; // the pins with a reading or a note, in tab order
    QString boardNote;
    std::optional<ClosedRecord> closed; // none while the program runs, or after a crash
    RecoveredKnownGood knownGood{};
    bool operator==(const Recovery&) const = default;
};

// The board as a recovery file keeps it: the pins with a reading, a note or an unpowered reading, in
// tab order; a reading's time only with its text; the known-good boards as far as the file keeps
// them (a set beyond its limits is left out whole, and comes back from its files). And the board a
// recovery puts back, the pins it does not name empty.
Recovery recoveryOf(const BoardSnapshot& board, const QDateTime& lastChange);
BoardSnapshot snapshotOf(const Recovery& recovery);

// Version 1 kept each field's text and meter and the reference; version 2 adds notes, times and
// the close's record; version 3 the unpowered readings and the known-good boards. Each version is
// read by its own rule.
inline constexpr int recoveryVersion = 3;
// The times a file may hold: none before the epoch, and none so late that a local time of it
// would not be written in four digits of year.
inline constexpr std::int64_t latestRecoveredTimeMs = 253402214400000; // 9999-12-31T00:00:00Z
// The largest file the writer can write: every reading of each kind, reference, meter and note at its
// limit, and the most known-good boards and files, each of its characters escaped as JSON escapes a
// control character ("\u0001", 6 bytes), with room for the names, keys and times. The reader refuses
// a larger file by its size, unread.
inline constexpr qint64 largestWrittenKnownGoodBytes =
    static_cast<qint64>(mostKnownGoodBoards) *
    (6 * static_cast<qint64>(2 * longestKnownGoodPath + longestReference) +
     static_cast<qint64>(measurementPoints.size()) * (3 * static_cast<qint64>(longestKnownGoodValue) + 80) +
     150);
inline constexpr qint64 largestWrittenRecoveryBytes =
    6 * (static_cast<qint64>(measurementPoints.size()) *
             static_cast<qint64>(3 * longestReading + 3 * longestMeterName + longestNote) +
         static_cast<qint64>(longestReference + longestNote)) +
    400 * static_cast<qint64>(measurementPoints.size()) + largestWrittenKnownGoodBytes + 300;
inline constexpr qint64 largestRecoveryBytes = qint64{48} << 20;
static_assert(largestRecoveryBytes > largestWrittenRecoveryBytes);
// The most values (objects, arrays, texts, numbers) the writer writes: the file's own and the close's,
// 14 for each field, and for each known-good board its file, its own five and five for each pin, with
// room for empty lists. The reader refuses a file that holds more before parsing it: parsed, each
// value costs far more memory than its bytes ("{}," is 3 bytes).
inline constexpr std::size_t mostRecoveryValues =
    32 + 14 * measurementPoints.size() +
    mostKnownGoodBoards * (1 + 5 + (2 + readingKinds.size()) * measurementPoints.size()) +
    2 * mostKnownGoodBoards;

// Small, versioned JSON:
// {"format":"harnvik-recovery","version":2,"lastChange":"2026-12-14T10:42:07.120",
//  "reference":"SN 4711","boardNote":"came in dead","closed":{"at":"2026-12-14T10:43:00.000",
//  "unsaved":14},"fields":[{"name":"IC503_1","text":"3.6","meter":"Fluke 287",
//  "time":"2026-12-14T10:41:59.250+01:00","note":"resoldered"}, ...]}
// Version 3 adds per field "diode" and "resistance", each {"text","meter","time"} as the field's own,
// and "knownGood":{"files":[...],"boards":[{"reference","fileName","savedAt","pins":[{"name":"IC503_1",
// "dc":"3.6","diode":"0.52","resistance":"OL"}]}]}.
// A field's meter, time and note, its unpowered readings, the board note, the close's record, the
// known-good boards and each of their empty texts are left out when empty.
QByteArray recoveryJson(const Recovery& recovery);

struct RecoveryRead {
    std::optional<Recovery> recovery;
    QString problem; // in words when recovery is empty: "it was written by a later Harnvik (version 3)"
};
// All or nothing: a file that is damaged, cut short, foreign, of a later version, that names a field
// twice or one the guide does not have, holds a text over its limit or a time that is none, gives a
// problem and no fields. A version 1 file is read as version 1 was: texts, meters and the reference;
// version 2 without unpowered readings or known-good boards. A known-good value that is no reading
// of its kind, or more boards or files than the writer writes, is refused too.
RecoveryRead readRecoveryJson(const QByteArray& bytes);
// The same from a file; one that is not a regular file after following links, or is over
// largestRecoveryBytes, is refused unread.
RecoveryRead readRecoveryFile(const QString& path);

// Atomically: the file is whole or not changed, and its name is flushed to the folder. Returns the
// reason in words when it failed.
QString writeRecoveryFile(const QString& path, const Recovery& recovery);

} // namespace harnvik
