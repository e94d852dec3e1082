/*
 * Shared by the gtest history tests. visitNamed and readingOn build rows with fixed model and
 * bench values, integrityOf asks SQLite whether a file is whole, and HistoryFolder gives each test
 * its own temporary folder with path and opened.
 */
#pragma once

#include "history/history_file.h"

#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace harnvik {

inline HistoryVisit visitNamed(const QString& id, const QString& reference, std::int64_t beganMs) {
    HistoryVisit visit;
    visit.id = id;
    visit.reference = reference;
    visit.model = QStringLiteral("Brevatine");
    visit.bench = QStringLiteral("bench 2");
    visit.technician = QStringLiteral("Ada");
    visit.shop = QStringLiteral("Harbour Repairs");
    visit.beganMs = beganMs;
    // changedMs starts equal to beganMs, so a visit as built here has never changed.
    visit.changedMs = beganMs;
    return visit;
}

inline HistoryReading readingOn(const QString& visitId, const QString& pin, const QString& text,
                                std::int64_t atMs) {
    HistoryReading reading;
    reading.visitId = visitId;
    reading.pin = pin;
    reading.kind = ReadingKind::DcVolts;
    reading.text = text;
    // The text is always parsed as DC volts: "3.6" gets a value and the verdict InRange, while
    // "OL" or any hostile text gets no value and NotAReading.
    reading.value = parseKindReading(ReadingKind::DcVolts, text.toStdU16String());
    reading.verdict = reading.value ? Verdict::InRange : Verdict::NotAReading;
    reading.source = QStringLiteral("typed");
    reading.takenMs = atMs;
    return reading;
}

// What SQLite itself says of a file: "ok" when it is whole.
inline std::string integrityOf(const QString& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Read-only, so the check never changes the file. A path that cannot be opened gives "cannot
    // open".
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    // Closed even when opening failed, since sqlite3_open_v2 can return a handle on failure, and
    // closing a null handle does nothing.
    sqlite3_close(db);
    return result;
}

class HistoryFolder : public ::testing::Test {
protected:
    // Other names give separate files in the same folder.
    QString path(const QString& name = QStringLiteral("history.sqlite")) const {
        return folder_.filePath(name);
    }

    // Creates the file when missing. EXPECT records a failed open but still returns, so the test
    // gets null.
    std::unique_ptr<HistoryFile> opened(const QString& name = QStringLiteral("history.sqlite")) {
        HistoryOpening opening = HistoryFile::open(path(name), true);
        EXPECT_TRUE(opening.file) << opening.problem.toStdString();
        return std::move(opening.file);
    }

private:
    // Removed with everything in it when the fixture is destroyed.
    QTemporaryDir folder_;
};

} // namespace harnvik
