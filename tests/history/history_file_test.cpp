/*
 * Tests HistoryFile through the HistoryFolder fixture. Each test opens a file in a fresh temporary
 * folder, writes batches of visits and readings with write(), and reads them back with visit,
 * changes, latestReadings and visitsOf. write() returns an empty QString when the whole batch is
 * kept, and words otherwise. visitsOf is given a reference key, not the reference as typed. The
 * last two tests open the same path from two threads and from a killed child process, then check
 * the rows that were kept and SQLite's own integrity check.
 */
#include "history/history_file.h"
#include "history/reference_key.h"
#include "history_test_support.h"

#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace harnvik {
namespace {

using HistoryRows = HistoryFolder;

TEST_F(HistoryRows, whatIsWrittenIsReadBackExactlyWhateverItsText) {
    auto history = opened();
    // Texts that would break a statement made by splicing, and control characters a scanner sends.
    const QString hostile = QStringLiteral("O'Brien\"; DROP TABLE visit; --\\ \t\x01\u202E") + QChar(u'\0') +
                            QStringLiteral("end");
    // The hostile text is the visit's reference and note, a typed reading's note, a diode
    // reading's source and a reading's text, so each kind of text column is written and read back.
    HistoryVisit visit = visitNamed(QStringLiteral("v1"), hostile, 1000);
    visit.note = hostile;
    visit.outcome = VisitOutcome::Returned;
    HistoryReading typed = readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("3.58"), 1100);
    typed.note = hostile;
    HistoryReading open = readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("OL"), 1200);
    open.kind = ReadingKind::Diode;
    // The diode value is set by hand here instead of being parsed from "OL".
    open.value = KindValue{true, 0};
    open.source = hostile;
    open.practice = true;
    // This text does not parse as volts, so readingOn gives it no value and the verdict
    // NotAReading.
    HistoryReading notAReading = readingOn(visit.id, QStringLiteral("IC303_1"), hostile, 1300);

    ASSERT_EQ(history->write({{visit}, {typed, open, notAReading}}), QString());
    EXPECT_EQ(history->visit(visit.id), visit);
    EXPECT_EQ(history->changes(visit.id), (std::vector{typed, open, notAReading}));
    // The lookup goes through referenceKey, so it matches however the hostile reference
    // normalises.
    EXPECT_EQ(history->visitsOf(referenceKey(hostile)), std::vector{visit});
}

TEST_F(HistoryRows, aPinKeepsEveryChangeAndItsLatestPerKind) {
    auto history = opened();
    const HistoryVisit visit = visitNamed(QStringLiteral("v1"), QStringLiteral("SN4711"), 1000);
    const HistoryReading first = readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("3.1"), 1100);
    const HistoryReading second = readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("3.6"), 1200);
    HistoryReading diode = readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("0.512"), 1150);
    diode.kind = ReadingKind::Diode;
    diode.value = parseKindReading(ReadingKind::Diode, u"0.512");
    ASSERT_EQ(history->write({{visit}, {first, diode}}), QString());
    // The second batch holds no visit, only a reading for the visit already written.
    ASSERT_EQ(history->write({{}, {second}}), QString());

    EXPECT_EQ(history->changes(visit.id), (std::vector{first, diode, second}));
    // Both DC readings are on IC503_7, so the later one at 1200 supersedes the one at 1100. The
    // diode reading on the same pin is a different kind, so it is kept alongside.
    EXPECT_EQ(history->latestReadings(visit.id), (std::vector{diode, second}));
}

TEST_F(HistoryRows, aVisitWrittenAgainKeepsItsBeginningAndTakesTheRest) {
    auto history = opened();
    HistoryVisit visit = visitNamed(QStringLiteral("v1"), QStringLiteral("SN4711"), 1000);
    ASSERT_EQ(history->write({{visit}, {}}), QString());
    HistoryVisit later = visit;
    later.beganMs = 5000;
    later.changedMs = 6000;
    later.outcome = VisitOutcome::RepairedAndGood;
    later.note = QStringLiteral("C512 replaced");
    later.reference = QStringLiteral("sn-4711 ");
    // Same id, written again: beganMs 5000 must be ignored while changedMs, outcome, note and
    // reference are replaced.
    ASSERT_EQ(history->write({{later}, {}}), QString());

    HistoryVisit expected = later;
    expected.beganMs = 1000;
    EXPECT_EQ(history->visit(visit.id), expected);
    // The new reference "sn-4711 " keys to "sn4711", so the visit is found under the reference it
    // was rewritten with.
    EXPECT_EQ(history->visitsOf(QStringLiteral("sn4711")), std::vector{expected});
}

TEST_F(HistoryRows, aBoardsVisitsComeNewestFirst) {
    auto history = opened();
    const HistoryVisit older = visitNamed(QStringLiteral("a"), QStringLiteral("SN-4711"), 1000);
    const HistoryVisit newer = visitNamed(QStringLiteral("b"), QStringLiteral(" sn4711"), 9000);
    const HistoryVisit other = visitNamed(QStringLiteral("c"), QStringLiteral("SN4712"), 5000);
    // Written in the order older, other, newer, so the expected order below comes from beganMs
    // (9000 before 1000), not from write order. SN4712 keys differently and is left out.
    ASSERT_EQ(history->write({{older, other, newer}, {}}), QString());
    EXPECT_EQ(history->visitsOf(referenceKey(QStringLiteral("SN 4711"))), (std::vector{newer, older}));
}

TEST_F(HistoryRows, aBatchIsWrittenWholeOrNotAtAll) {
    auto history = opened();
    const HistoryVisit visit = visitNamed(QStringLiteral("v1"), QStringLiteral("SN4711"), 1000);
    // A reading of a visit the file does not hold breaks the batch's foreign key.
    const HistoryReading orphan =
        readingOn(QStringLiteral("nowhere"), QStringLiteral("IC503_7"), QStringLiteral("3.6"), 1100);
    // A non-empty return means the batch failed.
    EXPECT_NE(history->write({{visit}, {orphan}}), QString());
    // The visit in the failed batch is not held either, so nothing of the batch was kept.
    EXPECT_EQ(history->visit(visit.id), std::nullopt);
    // The same visit now writes cleanly, which shows the failed attempt left no row behind that
    // could clash with it.
    EXPECT_EQ(history->write({{visit}, {}}), QString());
}

TEST_F(HistoryRows, twoProgramsWritingOneFileLoseNeitherOnesVisits) {
    constexpr int visitsEach = 60;
    auto writeVisits = [this](const QString& prefix) {
        // Each thread opens its own HistoryFile on the same path. An ASSERT inside the lambda ends
        // only that thread's loop.
        HistoryOpening opening = HistoryFile::open(path(), true);
        ASSERT_TRUE(opening.file) << opening.problem.toStdString();
        for (int i = 0; i < visitsEach; ++i) {
            // Ids differ between threads by prefix. Every visit uses the reference "SN", so all
            // 120 fall under the key "sn".
            const HistoryVisit visit = visitNamed(prefix + QString::number(i), QStringLiteral("SN"), i);
            const HistoryReading reading =
                readingOn(visit.id, QStringLiteral("IC503_7"), QStringLiteral("3.6"), i);
            ASSERT_EQ(opening.file->write({{visit}, {reading}}), QString());
        }
    };
    // The unique_ptrs delete the threads only after both waits below have returned.
    std::unique_ptr<QThread> first(QThread::create(writeVisits, QStringLiteral("first-")));
    std::unique_ptr<QThread> second(QThread::create(writeVisits, QStringLiteral("second-")));
    first->start();
    second->start();
    first->wait();
    second->wait();
    EXPECT_EQ(opened()->visitsOf(QStringLiteral("sn")).size(), 2u * visitsEach);
    EXPECT_EQ(integrityOf(path()), "ok");
}

// A program killed while it writes leaves a whole file holding every batch it had written.
TEST_F(HistoryRows, aKillDuringWritesLosesNothingWritten) {
    int reports[2];
    // The child reports each batch number down this pipe only after write() has returned success
    // for it.
    ASSERT_EQ(pipe(reports), 0);
    const QByteArray file = path().toUtf8();
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(reports[0]);
        HistoryOpening opening = HistoryFile::open(QString::fromUtf8(file), true);
        // The loop runs until a write or a report fails. Visit ids are the batch numbers as text,
        // and each batch holds 45 readings on pins "0" to "44".
        for (int batch = 0; opening.file; ++batch) {
            const HistoryVisit visit = visitNamed(QString::number(batch), QStringLiteral("SN"), batch);
            std::vector<HistoryReading> readings;
            readings.reserve(45);
            for (int pin = 0; pin < 45; ++pin)
                readings.push_back(readingOn(visit.id, QString::number(pin), QStringLiteral("3.6"), batch));
            if (!opening.file->write({{visit}, readings}).isEmpty() ||
                write(reports[1], &batch, sizeof batch) < 0)
                break;
        }
        // _exit skips destructors and gtest's teardown in the child. It is normally reached only
        // if opening or a write failed.
        _exit(1);
    }
    close(reports[1]);
    int written = -1;
    // Reads reports until batch 25 or later is reported or the pipe ends. written keeps the last
    // batch the child confirmed, and stays -1 if none came.
    while (written < 25 && read(reports[0], &written, sizeof written) == sizeof written) {
    }
    // The child is killed while it is still writing, most likely in the middle of a later batch.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(reports[0]);

    ASSERT_GE(written, 25);
    EXPECT_EQ(integrityOf(path()), "ok");
    auto history = opened();
    // Each confirmed batch, 0 through written, must have all 45 latest readings, so no committed
    // batch lost a row.
    for (int batch = 0; batch <= written; ++batch)
        EXPECT_EQ(history->latestReadings(QString::number(batch)).size(), 45u) << batch;
}

} // namespace
} // namespace harnvik
