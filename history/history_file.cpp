#include "history/history_file.h"

#include "history/history_schema.h"
#include "history/reference_key.h"
#include "history/sqlite_statement.h"

#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace harnvik {

namespace {

// The connection's latest message. It must be taken before a later statement, such as a ROLLBACK,
// replaces it.
QString errorOf(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Runs every statement in `sql`, separated by semicolons, and discards any rows they give. True
// only when all of them succeed.
bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first column of the first row, as an integer. Nothing when the statement cannot be prepared
// or gives no row.
std::optional<std::int64_t> pragmaValue(sqlite3* db, const char* sql) {
    SqliteStatement statement(db, sql);
    if (!statement.prepared() || statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.integer(0);
}

// Why the path cannot hold a history, before SQLite opens it: opening a named pipe would wait.
QString notAFile(const QString& path) {
    const QFileInfo info(path);
    // A path that does not exist is let through, so that SQLite makes it when `create` is set or
    // refuses it otherwise.
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a history file.").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file (a named pipe, a device or a socket).").arg(path);
    return {};
}

// Whether the file holds anything at all: a new, empty file is made a history; one holding another
// program's tables is not.
std::optional<std::int64_t> tableCount(sqlite3* db) {
    return pragmaValue(db, "SELECT count(*) FROM sqlite_schema");
}

// Copies the whole database with VACUUM INTO, with the name bound as a value. Returns the copy's
// name, or an empty string when it could not be made, which open takes as a refusal.
QString copyAside(sqlite3* db, const QString& path, std::int64_t version) {
    QString aside = QStringLiteral("%1.version-%2-%3.bak")
                        .arg(path)
                        .arg(version)
                        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss")));
    SqliteStatement vacuum(db, "VACUUM INTO ?1");
    vacuum.bind(1, aside);
    if (!vacuum.prepared() || vacuum.step() != SQLITE_DONE)
        return {};
    return aside;
}

// Brings the file up to the latest version, one transaction a step. Each step reads the version
// again inside its transaction: another Harnvik may have taken the file up meanwhile.
QString upgrade(sqlite3* db) {
    for (const HistoryStep& step : historySteps) {
        // BEGIN IMMEDIATE takes the write lock at once. A second program waits here, up to the
        // busy timeout, instead of both reading the same old version.
        if (!execute(db, "BEGIN IMMEDIATE"))
            return errorOf(db);
        const std::optional<std::int64_t> version = pragmaValue(db, "PRAGMA user_version");
        // Example: a file at version 1, with steps 1 to 3, commits an empty transaction for step 1
        // and runs steps 2 and 3.
        if (version && *version >= step.version) {
            execute(db, "COMMIT");
            continue;
        }
        // The version and application id are set in the same script as the step's SQL, so they
        // commit or roll back together with it. A failed step does not leave the file claiming its
        // version.
        const QByteArray sql = QByteArray(step.sql.data(), static_cast<qsizetype>(step.sql.size())) +
                               QByteArray("; PRAGMA user_version = ") + QByteArray::number(step.version) +
                               QByteArray("; PRAGMA application_id = ") +
                               QByteArray::number(historyApplicationId) + ';';
        if (!execute(db, sql.constData()) || !execute(db, "COMMIT")) {
            // Taken before ROLLBACK, which would replace the message.
            QString problem = errorOf(db);
            execute(db, "ROLLBACK");
            return problem;
        }
    }
    return {};
}

} // namespace

HistoryFile::HistoryFile(sqlite3* db)
    : db_(db) {}

HistoryFile::~HistoryFile() {
    // sqlite3_close_v2 treats a null handle as a no-op, so a HistoryFile made after a failed open
    // can still be destroyed.
    sqlite3_close_v2(db_);
}

HistoryOpening HistoryFile::open(const QString& path, bool create) {
    if (QString problem = notAFile(path); !problem.isEmpty())
        return {nullptr, problem};
    sqlite3* db = nullptr;
    // NOMUTEX: the connection is used from a single thread.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // The handle is owned from here on, even when the open failed, so each refusal below closes it
    // as `file` goes out of scope.
    std::unique_ptr<HistoryFile> file(new HistoryFile(db));
    auto refused = [&path](const QString& why) {
        return HistoryOpening{nullptr, QStringLiteral("The history %1 cannot be used: %2").arg(path, why)};
    };
    if (opened != SQLITE_OK)
        return refused(db != nullptr ? errorOf(db) : QString::fromUtf8(sqlite3_errstr(opened)));
    // SQLite may open a file it cannot write read-only. Such a file is refused here rather than on
    // its first write.
    if (sqlite3_db_readonly(db, "main") == 1)
        return refused(QStringLiteral("it cannot be written."));
    // Waits up to 10 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);

    // A new, empty file reads 0 tables, application id 0 and version 0. It is not another
    // program's, needs no copy, and is built by every upgrade step.
    const std::optional<std::int64_t> tables = tableCount(db);
    const std::optional<std::int64_t> applicationId = pragmaValue(db, "PRAGMA application_id");
    const std::optional<std::int64_t> version = pragmaValue(db, "PRAGMA user_version");
    if (!tables || !applicationId || !version)
        return refused(QStringLiteral("it is damaged or not a database (%1).").arg(errorOf(db)));
    if (*tables > 0 && *applicationId != historyApplicationId)
        return refused(QStringLiteral("it is another program's database, not Harnvik's history."));
    if (*version > historyVersion)
        return refused(
            QStringLiteral("it was written by a newer Harnvik (history version %1; this one knows up "
                           "to %2). It is left as it is.")
                .arg(*version)
                .arg(historyVersion));

    // synchronous and foreign_keys last only for this connection, so they are set on every open.
    if (!execute(db, "PRAGMA journal_mode = WAL") || !execute(db, "PRAGMA synchronous = FULL") ||
        !execute(db, "PRAGMA foreign_keys = ON"))
        return refused(errorOf(db));
    if (*version < historyVersion) {
        // Only a file that already holds tables is copied, since an empty one has nothing to keep.
        if (*tables > 0) {
            file->copiedAside_ = copyAside(db, path, *version);
            if (file->copiedAside_.isEmpty())
                return refused(
                    QStringLiteral("it could not be copied aside before its upgrade (%1).").arg(errorOf(db)));
        }
        if (QString problem = upgrade(db); !problem.isEmpty())
            return refused(QStringLiteral("its upgrade failed (%1).").arg(problem));
    }
    return {std::move(file), {}};
}

namespace {

// A visit written again has its fields replaced. began_ms only moves earlier and changed_ms only
// later: with 100 and 500 stored, writing 150 and 400 leaves 100 and 500.
constexpr const char* upsertVisitSql = R"sql(
INSERT INTO visit (id, reference, reference_key, model, bench, technician, shop, began_ms, changed_ms,
                   outcome, note)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)
ON CONFLICT (id) DO UPDATE SET reference = excluded.reference, reference_key = excluded.reference_key,
    model = excluded.model, bench = excluded.bench, technician = excluded.technician, shop = excluded.shop,
    began_ms = min(began_ms, excluded.began_ms), changed_ms = max(changed_ms, excluded.changed_ms),
    outcome = excluded.outcome, note = excluded.note)sql";

constexpr const char* insertChangeSql = R"sql(
INSERT INTO reading_change (visit_id, pin, kind, text, half_micros, open, verdict, source, practice,
                            taken_ms, note)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql";

// Runs right after insertChange on the same connection, so last_insert_rowid() is the rowid of the
// change just inserted. The upsert keeps one row per visit, pin and kind, pointing at its newest
// change.
constexpr const char* latestReadingSql = R"sql(
INSERT INTO pin_reading (visit_id, pin, kind, seq, half_micros, open, verdict, practice)
VALUES (?1, ?2, ?3, last_insert_rowid(), ?4, ?5, ?6, ?7)
ON CONFLICT (visit_id, pin, kind) DO UPDATE SET seq = excluded.seq, half_micros = excluded.half_micros,
    open = excluded.open, verdict = excluded.verdict, practice = excluded.practice)sql";

// The order here is the order in which visitOf reads by index. reference_key is not read back.
constexpr const char* visitColumns =
    "id, reference, model, bench, technician, shop, began_ms, changed_ms, outcome, note";
// This order matches readingOf's indices 0 to 10.
constexpr const char* changeColumns = "c.visit_id, c.pin, c.kind, c.text, c.half_micros, c.open, c.verdict, "
                                      "c.source, c.practice, c.taken_ms, c.note";

void bindVisit(SqliteStatement& statement, const HistoryVisit& visit) {
    statement.bind(1, visit.id);
    statement.bind(2, visit.reference);
    // Stores the key, which visitsOf searches, beside the reference as typed.
    statement.bind(3, referenceKey(visit.reference));
    statement.bind(4, visit.model);
    statement.bind(5, visit.bench);
    statement.bind(6, visit.technician);
    statement.bind(7, visit.shop);
    statement.bind(8, visit.beganMs);
    statement.bind(9, visit.changedMs);
    statement.bind(10, static_cast<std::int64_t>(visit.outcome));
    statement.bind(11, visit.note);
}

std::optional<std::int64_t> halfMicrosOf(const HistoryReading& reading) {
    // Only a closed reading with a value has a number. An open or unreadable one stores NULL.
    if (!reading.value || reading.value->open)
        return std::nullopt;
    return reading.value->halfMicros;
}

void bindChange(SqliteStatement& statement, const HistoryReading& reading) {
    statement.bind(1, reading.visitId);
    statement.bind(2, reading.pin);
    statement.bind(3, static_cast<std::int64_t>(reading.kind));
    statement.bind(4, reading.text);
    statement.bind(5, halfMicrosOf(reading));
    statement.bind(6, std::int64_t{reading.value && reading.value->open});
    statement.bind(7, static_cast<std::int64_t>(reading.verdict));
    statement.bind(8, reading.source);
    statement.bind(9, std::int64_t{reading.practice});
    statement.bind(10, reading.takenMs);
    statement.bind(11, reading.note);
}

void bindLatest(SqliteStatement& statement, const HistoryReading& reading) {
    statement.bind(1, reading.visitId);
    statement.bind(2, reading.pin);
    statement.bind(3, static_cast<std::int64_t>(reading.kind));
    statement.bind(4, halfMicrosOf(reading));
    statement.bind(5, std::int64_t{reading.value && reading.value->open});
    statement.bind(6, static_cast<std::int64_t>(reading.verdict));
    statement.bind(7, std::int64_t{reading.practice});
}

HistoryVisit visitOf(const SqliteStatement& row) {
    HistoryVisit visit;
    visit.id = row.text(0);
    visit.reference = row.text(1);
    visit.model = row.text(2);
    visit.bench = row.text(3);
    visit.technician = row.text(4);
    visit.shop = row.text(5);
    visit.beganMs = row.integer(6);
    visit.changedMs = row.integer(7);
    visit.outcome = static_cast<VisitOutcome>(row.integer(8));
    visit.note = row.text(9);
    return visit;
}

HistoryReading readingOf(const SqliteStatement& row) {
    HistoryReading reading;
    reading.visitId = row.text(0);
    reading.pin = row.text(1);
    reading.kind = static_cast<ReadingKind>(row.integer(2));
    reading.text = row.text(3);
    // open is checked first: an open reading comes back with halfMicros 0. A NULL half_micros with
    // open 0 comes back with no value.
    if (row.integer(5) != 0)
        reading.value = KindValue{true, 0};
    else if (!row.isNull(4))
        reading.value = KindValue{false, row.integer(4)};
    reading.verdict = static_cast<Verdict>(row.integer(6));
    reading.source = row.text(7);
    reading.practice = row.integer(8) != 0;
    reading.takenMs = row.integer(9);
    reading.note = row.text(10);
    return reading;
}

// Every row a statement gives, each made by `rowOf`.
template <typename Row, typename RowOf> std::vector<Row> rowsOf(SqliteStatement& statement, RowOf rowOf) {
    std::vector<Row> rows;
    // Stops at the first step that is not a row, whether the rows ran out or the step failed.
    while (statement.step() == SQLITE_ROW)
        rows.push_back(rowOf(statement));
    return rows;
}

} // namespace

QString HistoryFile::write(const HistoryBatch& batch) {
    // An empty batch opens no transaction.
    if (batch.empty())
        return {};
    if (!execute(db_, "BEGIN IMMEDIATE"))
        return errorOf(db_);
    SqliteStatement upsertVisit(db_, upsertVisitSql);
    SqliteStatement insertChange(db_, insertChangeSql);
    SqliteStatement latest(db_, latestReadingSql);
    // A statement that failed to prepare leaves `written` false, so no step runs and the reason is
    // taken below.
    bool written = upsertVisit.prepared() && insertChange.prepared() && latest.prepared();
    for (auto visit = batch.visits.begin(); written && visit != batch.visits.end(); ++visit) {
        bindVisit(upsertVisit, *visit);
        written = upsertVisit.step() == SQLITE_DONE;
        // Resetting after each step lets the statement be bound and run again for the next visit.
        upsertVisit.reset();
    }
    // Visits go first. Then, for each reading, its change is inserted and then its latest row, in
    // that order, so that last_insert_rowid() names that change.
    for (auto reading = batch.readings.begin(); written && reading != batch.readings.end(); ++reading) {
        bindChange(insertChange, *reading);
        bindLatest(latest, *reading);
        written = insertChange.step() == SQLITE_DONE && latest.step() == SQLITE_DONE;
        insertChange.reset();
        latest.reset();
    }
    // The message is taken before ROLLBACK. A failed COMMIT is rolled back too.
    QString problem = written ? QString() : errorOf(db_);
    if (written && !execute(db_, "COMMIT"))
        problem = errorOf(db_);
    if (!problem.isEmpty())
        execute(db_, "ROLLBACK");
    return problem;
}

std::vector<HistoryVisit> HistoryFile::visitsOf(const QString& referenceKey) const {
    SqliteStatement statement(db_,
                              QByteArray("SELECT ")
                                  .append(visitColumns)
                                  .append(" FROM visit WHERE reference_key = ?1 ORDER BY began_ms DESC, id")
                                  .constData());
    statement.bind(1, referenceKey);
    return rowsOf<HistoryVisit>(statement, visitOf);
}

std::optional<HistoryVisit> HistoryFile::visit(const QString& id) const {
    SqliteStatement statement(
        db_, QByteArray("SELECT ").append(visitColumns).append(" FROM visit WHERE id = ?1").constData());
    statement.bind(1, id);
    // id is the upsert's conflict target and so unique, which gives at most one row.
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return visitOf(statement);
}

std::vector<HistoryReading> HistoryFile::latestReadings(const QString& visitId) const {
    // Each pin_reading row names its newest change by seq. The join returns that change's full
    // row, in the same shape as changes() gives.
    SqliteStatement statement(db_, QByteArray("SELECT ")
                                       .append(changeColumns)
                                       .append(" FROM pin_reading p JOIN reading_change c ON c.seq = p.seq"
                                               " WHERE p.visit_id = ?1 ORDER BY c.seq")
                                       .constData());
    statement.bind(1, visitId);
    return rowsOf<HistoryReading>(statement, readingOf);
}

std::vector<HistoryReading> HistoryFile::changes(const QString& visitId) const {
    SqliteStatement statement(db_, QByteArray("SELECT ")
                                       .append(changeColumns)
                                       .append(" FROM reading_change c WHERE c.visit_id = ?1 ORDER BY c.seq")
                                       .constData());
    statement.bind(1, visitId);
    return rowsOf<HistoryReading>(statement, readingOf);
}

} // namespace harnvik
