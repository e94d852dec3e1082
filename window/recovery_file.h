#pragma once

#include "guide/limits.h"
#include "guide/measurement_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace harnvik {

// What a recovery file keeps of the board under repair: enough to put every field back as it was.
struct RecoveredField {
    QString name;  // the field's object name, "IC503_7"
    QString text;  // exactly as it stood
    QString meter; // the meter's model as sigrok-cli named it; empty for a typed reading
    bool operator==(const RecoveredField&) const = default;
};

struct Recovery {
    QDateTime lastChange;
    QString reference;
    std::vector<RecoveredField> fields; // the fields that held text, in tab order
    bool operator==(const Recovery&) const = default;
};

inline constexpr int recoveryVersion = 1;
// The largest file the writer can write: every field, reference and meter at its limit, each of
// its characters escaped as JSON escapes a control character ("\u0001", 6 bytes), with room for
// the names, keys and time. The reader refuses a larger file by its size, unread.
inline constexpr qint64 largestWrittenRecoveryBytes =
    6 * (static_cast<qint64>(measurementPoints.size()) *
             static_cast<qint64>(longestReading + longestMeterName) +
         static_cast<qint64>(longestReference)) +
    100 * static_cast<qint64>(measurementPoints.size()) + 200;
inline constexpr qint64 largestRecoveryBytes = qint64{16} << 20;
static_assert(largestRecoveryBytes > largestWrittenRecoveryBytes);

// Small, versioned JSON:
// {"format":"harnvik-recovery","version":1,"lastChange":"2026-12-14T10:42:07.120+01:00",
//  "reference":"SN 4711","fields":[{"name":"IC503_1","text":"3.6","meter":"Fluke 287"}, ...]}
QByteArray recoveryJson(const Recovery& recovery);

struct RecoveryRead {
    std::optional<Recovery> recovery;
    QString problem; // in words when recovery is empty: "it was written by a later Harnvik (version 2)"
};
// All or nothing: a file that is damaged, cut short, foreign, of a later version, that names a field
// twice or one the guide does not have, or holds a text over its limit, gives a problem and no fields.
RecoveryRead readRecoveryJson(const QByteArray& bytes);
// The same from a file; one that is not a regular file after following links, or is over
// largestRecoveryBytes, is refused unread.
RecoveryRead readRecoveryFile(const QString& path);

// Atomically: the file is whole or not changed, and its name is flushed to the folder. Returns the
// reason in words when it failed.
QString writeRecoveryFile(const QString& path, const Recovery& recovery);

} // namespace harnvik
