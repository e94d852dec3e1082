/*
 * Wraps one sqlite3_stmt: it is prepared on construction and finalised by the destructor, and
 * copying is deleted so it is finalised once. To use it, bind the parameters, step until
 * SQLITE_DONE, then reset to run it again with new bindings. result() keeps the last code from
 * prepare or step.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace harnvik {

// One prepared statement, finalised when it goes. Texts are bound as values, never spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        // A failed prepare leaves statement_ null, so prepared() should be checked before binding
        // or stepping.
        result_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return result_ == SQLITE_OK; }
    int result() const { return result_; }

    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this method
        // returns.
        sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    // An empty optional binds SQL NULL, which a nullable integer column takes.
    void bind(int index, std::optional<std::int64_t> value) {
        if (value)
            bind(index, *value);
        else
            sqlite3_bind_null(statement_, index);
    }

    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() {
        result_ = sqlite3_step(statement_);
        return result_;
    }
    void reset() {
        sqlite3_reset(statement_);
        // Reset alone keeps the old bindings; clearing them makes any parameter not bound again
        // NULL on the next run.
        sqlite3_clear_bindings(statement_);
    }

    QString text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The length is read after the text call, so it counts the UTF-8 form that call produced;
        // a NULL column gives an empty QString.
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int result_ = SQLITE_OK;
};

} // namespace harnvik
