#pragma once

#include "guide/kind_reading.h"
#include "guide/reading_check.h"
#include "guide/reading_kind.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace harnvik {

// What the technician marks a visit's board as, at any time during it.
enum class VisitOutcome : std::uint8_t { NotMarked, RepairedAndGood, NotRepaired, Returned };

// One board on the bench, from its first reading until the next Clear, Open or the program's end.
struct HistoryVisit {
    QString id;        // made on the bench: a UUID without braces
    QString reference; // as typed; found again by referenceKey()
    QString model;
    QString bench;
    QString technician;
    QString shop;
    std::int64_t beganMs = 0; // UTC, milliseconds since the epoch
    std::int64_t changedMs = 0;
    VisitOutcome outcome = VisitOutcome::NotMarked;
    QString note;

    friend bool operator==(const HistoryVisit&, const HistoryVisit&) = default;
};

// One change of a pin's reading of one kind, as it was made.
struct HistoryReading {
    QString visitId;
    QString pin; // the pin's field name, "IC503_7": the same across versions of the guide's table
    ReadingKind kind = ReadingKind::DcVolts;
    QString text;
    std::optional<KindValue> value; // when the text reads as one of its kind
    Verdict verdict = Verdict::NotMeasured;
    QString source; // "typed", the meter's model, or the practice meter
    bool practice = false;
    std::int64_t takenMs = 0;
    QString note; // the pin's note at the time

    friend bool operator==(const HistoryReading&, const HistoryReading&) = default;
};

// What is written at once: the visits as they now are, and the readings changed since.
struct HistoryBatch {
    std::vector<HistoryVisit> visits;
    std::vector<HistoryReading> readings;

    bool empty() const { return visits.empty() && readings.empty(); }
};

struct HistoryOpening;

// The bench's history: one SQLite file, used from one thread (the one that opened it). Every text
// reaches SQL as a bound value. A file that cannot be used is said in words and left as it is.
class HistoryFile {
public:
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Opens the file, made anew when it does not exist and `create` is set, and brings an earlier
    // version up to date, copying it aside first.
    static HistoryOpening open(const QString& path, bool create);

    // Writes the batch in one transaction: all of it, or nothing and the reason in words.
    QString write(const HistoryBatch& batch);

    // The visits of a board, newest first, found by its reference's key.
    std::vector<HistoryVisit> visitsOf(const QString& referenceKey) const;
    std::optional<HistoryVisit> visit(const QString& id) const;
    // The visit's latest reading of each pin and kind, by the order they were made.
    std::vector<HistoryReading> latestReadings(const QString& visitId) const;
    // Every change of the visit, in the order made.
    std::vector<HistoryReading> changes(const QString& visitId) const;

    // A file copied aside before an upgrade, empty when there was none.
    const QString& copiedAside() const { return copiedAside_; }

private:
    explicit HistoryFile(sqlite3* db);

    sqlite3* db_;
    QString copiedAside_;
};

struct HistoryOpening {
    std::unique_ptr<HistoryFile> file;
    QString problem; // in words, when there is no file
};

} // namespace harnvik
