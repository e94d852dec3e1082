/*
 * Checks what HistoryFile::open does with paths that already hold something. It refuses folders,
 * pipes, non-databases, damaged and foreign databases, newer histories and read-only files. Each
 * refusal must return no file and a problem naming the path, and must leave the path's content
 * exactly as it was, compared through contentOf. It also covers opening a missing file, with and
 * without permission to create it, reopening a current history, and upgrading an earlier one after
 * a copy has been set aside.
 */
#include "history/history_file.h"
#include "history/history_schema.h"
#include "history_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace harnvik {
namespace {

using HistoryFiles = HistoryFolder;

// A file's content by its hash; a pipe or a folder, which opening could wait on, by what it is.
QByteArray contentOf(const QString& path) {
    // A regular file that can be read yields its SHA-256 digest, so comparing two results compares
    // the whole content.
    const QFileInfo info(path);
    if (!info.isFile())
        return info.isDir() ? QByteArray("a folder") : QByteArray("not a file");
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray("unreadable");
}

// An ASSERT here returns only from this helper, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An SQLite file made by hand with the given statements.
void makeDatabase(const QString& path, const char* sql) {
    // Uses SQLite directly, bypassing HistoryFile, so files can be built in shapes that
    // HistoryFile itself would never write.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// what names the case and its file, make builds the thing at the path, and words must appear in
// the refusal. The capture-less lambdas below convert to make's function pointer.
struct RefusedCase {
    const char* what;
    void (*make)(const QString& path);
    const char* words;
};

TEST_F(HistoryFiles, aFileThatCannotBeAHistoryIsRefusedInWordsAndLeftAsItIs) {
    const RefusedCase cases[] = {
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, "is a folder"},
        {"a named pipe", [](const QString& p) { ASSERT_EQ(mkfifo(p.toUtf8().constData(), 0600), 0); },
         "not a regular file"},
        {"a text", [](const QString& p) { writeFile(p, QByteArray("board,pin,reading\n").repeated(300)); },
         "damaged or not a database"},
        {"a damaged database",
         [](const QString& p) {
             // Builds a real database first, then overwrites its first 100 bytes, the SQLite
             // header, with 0xFF.
             makeDatabase(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(0);
             file.write(QByteArray(100, '\xff'));
         },
         "damaged or not a database"},
        {"another program's database",
         [](const QString& p) { makeDatabase(p, "CREATE TABLE bookmarks (url TEXT);"); },
         "another program's database"},
        {"a newer Harnvik's history",
         [](const QString& p) {
             // Harnvik's application_id, but a user_version one above the version this build
             // knows.
             makeDatabase(p, QByteArray("CREATE TABLE visit (id TEXT); PRAGMA application_id = ")
                                 .append(QByteArray::number(historyApplicationId))
                                 .append("; PRAGMA user_version = ")
                                 .append(QByteArray::number(historyVersion + 1))
                                 .constData());
         },
         "newer Harnvik"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file in the shared temporary folder, named by its what.
        const QString file = path(QString::fromLatin1(c.what));
        c.make(file);
        const QByteArray before = contentOf(file);
        const HistoryOpening opening = HistoryFile::open(file, true);
        EXPECT_EQ(opening.file, nullptr);
        EXPECT_TRUE(opening.problem.contains(QString::fromLatin1(c.words))) << opening.problem.toStdString();
        // The problem must name the full path as well as say what is wrong.
        EXPECT_TRUE(opening.problem.contains(file)) << opening.problem.toStdString();
        EXPECT_EQ(contentOf(file), before);
    }
}

TEST_F(HistoryFiles, aReadOnlyFileIsRefusedAndLeftAsItIs) {
    auto history = opened();
    ASSERT_EQ(history->write({{visitNamed(QStringLiteral("v"), QStringLiteral("SN"), 1)}, {}}), QString());
    // Closes the file before the chmod so no open handle remains.
    history.reset();
    ASSERT_EQ(chmod(path().toUtf8().constData(), 0444), 0);
    // access still allowing writes after 0444 means the user ignores permissions, so the refusal
    // cannot be observed.
    if (access(path().toUtf8().constData(), W_OK) == 0)
        GTEST_SKIP() << "this user writes read-only files (root)";
    const QByteArray before = contentOf(path());
    const HistoryOpening opening = HistoryFile::open(path(), true);
    EXPECT_EQ(opening.file, nullptr);
    EXPECT_TRUE(opening.problem.contains(QStringLiteral("cannot be written")))
        << opening.problem.toStdString();
    EXPECT_EQ(contentOf(path()), before);
}

TEST_F(HistoryFiles, aMissingFileIsMadeOnlyWhenAsked) {
    // With create false, a missing path gives no file and must not make one.
    EXPECT_EQ(HistoryFile::open(path(), false).file, nullptr);
    EXPECT_FALSE(QFile::exists(path()));
    auto history = opened();
    // A file made new has nothing copied aside.
    EXPECT_TRUE(history->copiedAside().isEmpty());
    EXPECT_EQ(integrityOf(path()), "ok");
}

TEST_F(HistoryFiles, aHistoryOpenedAgainIsNeitherUpgradedNorCopied) {
    {
        auto history = opened();
        ASSERT_EQ(history->write({{visitNamed(QStringLiteral("v"), QStringLiteral("SN"), 1)}, {}}),
                  QString());
    }
    auto history = opened();
    EXPECT_TRUE(history->copiedAside().isEmpty());
    EXPECT_TRUE(history->visit(QStringLiteral("v")).has_value());
    // No .bak files in the folder, meaning nothing was copied on reopening.
    EXPECT_EQ(QDir(QFileInfo(path()).path()).entryList({QStringLiteral("*.bak")}, QDir::Files),
              QStringList());
}

// A file of Harnvik's made before any table was (a start killed at once) is made a history; one left
// at an earlier version with tables is copied aside before its upgrade.
TEST_F(HistoryFiles, anEarlierFileIsCopiedAsideThenUpgraded) {
    // Harnvik's application_id and a table, but user_version is left at its default, so the file
    // reads as an earlier history.
    makeDatabase(path(),
                 QByteArray("CREATE TABLE early (x); INSERT INTO early VALUES (42); PRAGMA application_id = ")
                     .append(QByteArray::number(historyApplicationId))
                     .constData());
    auto history = opened();
    ASSERT_FALSE(history->copiedAside().isEmpty());
    // copiedAside gives the copy's path, and the copy must itself be a whole database.
    EXPECT_EQ(integrityOf(history->copiedAside()), "ok");
    EXPECT_EQ(history->write({{visitNamed(QStringLiteral("v"), QStringLiteral("SN"), 1)}, {}}), QString());
}

} // namespace
} // namespace harnvik
