/*
 * Holds the history file's schema as an ordered list of SQL steps keyed by version, with the
 * current version taken from the last step and an application id that marks the file as a history.
 * Compile-time checks tie the number of steps to the versions, so adding a step without matching
 * version numbers and counts fails to build.
 */
#pragma once

#include <array>
#include <string_view>

namespace harnvik {

// The history file's versions, each the step from the one before, run in one transaction. A step is
// never changed once released: a later change is a new step.
struct HistoryStep {
    // The version the file has once this step's SQL has run; the first step's is 1.
    int version;
    // Several statements in one text, run together as the step.
    std::string_view sql;
};

// Version 1 makes the visit table, every reading change in seq order, and pin_reading, which keeps
// one row per visit, pin and kind and points at its latest change by seq.
inline constexpr std::array historySteps{
    HistoryStep{1, R"sql(
CREATE TABLE visit (
    id            TEXT PRIMARY KEY NOT NULL,
    reference     TEXT NOT NULL DEFAULT '',
    reference_key TEXT NOT NULL DEFAULT '',
    model         TEXT NOT NULL DEFAULT '',
    bench         TEXT NOT NULL DEFAULT '',
    technician    TEXT NOT NULL DEFAULT '',
    shop          TEXT NOT NULL DEFAULT '',
    began_ms      INTEGER NOT NULL,
    changed_ms    INTEGER NOT NULL,
    outcome       INTEGER NOT NULL DEFAULT 0 CHECK (outcome BETWEEN 0 AND 3),
    note          TEXT NOT NULL DEFAULT ''
);
CREATE INDEX visit_by_reference ON visit (reference_key, began_ms);
CREATE INDEX visit_by_time ON visit (began_ms);

-- Every change of a pin's reading, in the order made: a pin's record keeps them all.
CREATE TABLE reading_change (
    seq         INTEGER PRIMARY KEY,
    visit_id    TEXT NOT NULL REFERENCES visit (id),
    pin         TEXT NOT NULL,
    kind        INTEGER NOT NULL CHECK (kind BETWEEN 0 AND 2),
    text        TEXT NOT NULL,
    half_micros INTEGER,
    open        INTEGER NOT NULL DEFAULT 0 CHECK (open IN (0, 1)),
    verdict     INTEGER NOT NULL CHECK (verdict BETWEEN 0 AND 3),
    source      TEXT NOT NULL DEFAULT '',
    practice    INTEGER NOT NULL DEFAULT 0 CHECK (practice IN (0, 1)),
    taken_ms    INTEGER NOT NULL,
    note        TEXT NOT NULL DEFAULT ''
);
CREATE INDEX reading_change_by_visit ON reading_change (visit_id, seq);

-- The latest change of each pin and kind of a visit: what the statistics and the next visit read.
CREATE TABLE pin_reading (
    visit_id    TEXT NOT NULL REFERENCES visit (id),
    pin         TEXT NOT NULL,
    kind        INTEGER NOT NULL,
    seq         INTEGER NOT NULL REFERENCES reading_change (seq),
    half_micros INTEGER,
    open        INTEGER NOT NULL,
    verdict     INTEGER NOT NULL,
    practice    INTEGER NOT NULL,
    PRIMARY KEY (visit_id, pin, kind)
) WITHOUT ROWID;
CREATE INDEX pin_reading_by_pin ON pin_reading (pin, kind, practice, half_micros);
)sql"},
};
// Pins the number of steps, so adding a step means raising this count as well.
static_assert(historySteps.size() == 1);

// The last step's version is the one a current file carries: here 1.
inline constexpr int historyVersion = historySteps.back().version;
// With steps numbered 1 to n, the last step's version equals the count. If the last number does
// not match the count, the build fails.
static_assert(historyVersion == static_cast<int>(historySteps.size()), "one step per version, in order");
// The file's application_id: "HRNV", so that no other program's SQLite file is taken for a history.
inline constexpr int historyApplicationId = 0x48524E56;

} // namespace harnvik
