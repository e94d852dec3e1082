/*
 * Drives HistoryKeeper through a real Board and checks what ends up in the history file. init
 * builds a fresh temporary folder, board and keeper for each test function. The keeper's file sits
 * in a "Harnvik" subfolder that does not exist at first. Readings are entered only through the
 * board, and the file is inspected by opening it with create false, so inspecting never makes a
 * file. Resetting the keeper hands over what it has gathered, and the written and problem signals
 * report the outcome of writes.
 */
#include "core/board.h"
#include "history/history_file.h"
#include "history/history_keeper.h"
#include "history/reference_key.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace harnvik {

namespace {

// Finds the measurement point by its field name and throws for a name with no such point.
const MeasurementPoint& pin(std::string_view field) {
    for (const MeasurementPoint& point : measurementPoints)
        if (point.field() == field)
            return point;
    throw std::invalid_argument("no such pin");
}

// These match the bench, technician and shop that visitNamed writes in the gtest history tests.
const BenchIdentity bench{QStringLiteral("bench 2"), QStringLiteral("Ada"),
                          QStringLiteral("Harbour Repairs")};

} // namespace

class HistoryKeeperTest : public QObject {
    Q_OBJECT

    QString path() const { return folder_->filePath(QStringLiteral("Harnvik/history.sqlite")); }

    std::unique_ptr<HistoryFile> history() const {
        // Create is false, so this returns null when the keeper has not made the file.
        HistoryOpening opening = HistoryFile::open(path(), false);
        return std::move(opening.file);
    }

private slots:
    void init() {
        // The folder must exist first, because path() reads it. The keeper holds the board by
        // reference.
        folder_ = std::make_unique<QTemporaryDir>();
        board_ = std::make_unique<Board>();
        keeper_ = std::make_unique<HistoryKeeper>(*board_, path(), bench);
    }

    void cleanup() {
        // The keeper goes before the board it refers to. The folder stays until the next init
        // replaces it.
        keeper_.reset();
        board_.reset();
    }

    void aVisitIsKeptAsItIsMadeWithoutASave() {
        QSignalSpy written(keeper_.get(), &HistoryKeeper::written);
        board_->setReference(u" sn-4711");
        board_->type(pin("IC503_7"), QStringLiteral("3"));
        board_->type(pin("IC503_7"), QStringLiteral("3.58"));
        // A diode capture marked as from a practice meter, on the same pin as the typed DC
        // reading.
        board_->captureUnpowered(pin("IC503_7"), ReadingKind::Diode, QStringLiteral("0.512"),
                                 QStringLiteral("practice meter"));
        board_->type(pin("IC303_1"), QStringLiteral("abc"));
        // No save is asked for: the keeper writes on its own, and the test waits up to 30 s for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1, 30000);

        auto file = history();
        QVERIFY(file);
        const std::vector<HistoryVisit> visits = file->visitsOf(referenceKey(QStringLiteral("SN4711")));
        QCOMPARE(visits.size(), 1u);
        QCOMPARE(visits[0].id, keeper_->visitId());
        QCOMPARE(visits[0].model, QStringLiteral("Brevatine"));
        QCOMPARE(visits[0].bench, bench.bench);
        QCOMPARE(visits[0].technician, bench.technician);
        QCOMPARE(visits[0].shop, bench.shop);
        const std::vector<HistoryReading> readings = file->latestReadings(visits[0].id);
        // Three latest readings: IC503_7 DC volts, IC503_7 diode, and IC303_1's text that is not a
        // reading.
        QCOMPARE(readings.size(), 3u);
        for (const HistoryReading& reading : readings) {
            if (reading.pin == u"IC503_7" && reading.kind == ReadingKind::DcVolts) {
                QCOMPARE(reading.text, QStringLiteral("3.58")); // the keystrokes before it were passing
                QCOMPARE(reading.source, QStringLiteral("typed"));
                QVERIFY(!reading.practice);
                QVERIFY(reading.value.has_value());
            } else if (reading.kind == ReadingKind::Diode) {
                QVERIFY(reading.practice);
            } else {
                QCOMPARE(reading.pin, QStringLiteral("IC303_1"));
                QCOMPARE(reading.verdict, Verdict::NotAReading);
                QVERIFY(!reading.value.has_value());
            }
        }
    }

    void aClearEndsTheVisitAndTheNextReadingBeginsAnother() {
        board_->setReference(u"SN4711");
        board_->type(pin("IC503_7"), QStringLiteral("3.58"));
        const QString first = keeper_->visitId();
        QVERIFY(!first.isEmpty());
        board_->clear();
        QVERIFY(keeper_->visitId().isEmpty());
        // Typed differently from "SN4711" but with the same key, so the lookup below finds both
        // visits.
        board_->setReference(u"sn 4711");
        board_->type(pin("IC503_7"), QStringLiteral("3.61"));
        QVERIFY(keeper_->visitId() != first);
        keeper_.reset(); // the end of the program hands over what is gathered

        const std::vector<HistoryVisit> visits = history()->visitsOf(QStringLiteral("sn4711"));
        QCOMPARE(visits.size(), 2u);
        QCOMPARE(history()->latestReadings(first).at(0).text, QStringLiteral("3.58"));
    }

    // An opened report is another board: its readings begin a visit of their own.
    void anOpenedReportBeginsAnotherVisit() {
        board_->type(pin("IC503_7"), QStringLiteral("3.58"));
        const QString measured = keeper_->visitId();
        BoardSnapshot report;
        report.reference = u"SN4712";
        // Snapshot readings are indexed by the point's index, not by field name.
        report.readings[pin("IC503_8").index()] = u"1.25";
        board_->open(report);
        QVERIFY(!keeper_->visitId().isEmpty());
        QVERIFY(keeper_->visitId() != measured);
        const QString opened = keeper_->visitId();
        keeper_.reset();

        const std::vector<HistoryReading> readings = history()->latestReadings(opened);
        QCOMPARE(readings.size(), 1u);
        QCOMPARE(readings[0].pin, QStringLiteral("IC503_8"));
        QCOMPARE(history()->visit(opened)->reference, QStringLiteral("SN4712"));
        // The visit measured before the report was opened keeps its own single reading.
        QCOMPARE(history()->latestReadings(measured).size(), 1u);
    }

    void aStartThatMeasuresNothingMakesNoFile() {
        board_->setReference(u"SN4711");
        // An empty field does not count as a measurement, so even the hand-over on reset writes
        // nothing.
        board_->type(pin("IC503_7"), QString()); // a field left empty
        keeper_.reset();
        QVERIFY(!QFile::exists(path()));
    }

    void aFileThatCannotBeUsedIsSaidOnceAndTheBoardWorksOn() {
        keeper_.reset();
        // A folder at the file's path makes every open fail with "is a folder".
        QVERIFY(QDir().mkpath(path())); // a folder where the file would be
        keeper_ = std::make_unique<HistoryKeeper>(*board_, path(), bench);
        QSignalSpy problems(keeper_.get(), &HistoryKeeper::problem);
        board_->type(pin("IC503_7"), QStringLiteral("3.58"));
        // Forces the write attempt now instead of waiting for the keeper to write on its own.
        keeper_->handOver();
        QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 30000);
        QVERIFY(problems.at(0).at(0).toString().contains(QStringLiteral("is a folder")));
        board_->type(pin("IC503_8"), QStringLiteral("1.2"));
        keeper_.reset();
        // The later reading and the teardown report nothing more: the problem is said only once.
        QCOMPARE(problems.count(), 1);
        // The board still keeps readings typed after the failure, and the folder is left in place.
        QCOMPARE(board_->model().reading(pin("IC503_8")), u"1.2");
        QVERIFY(QFileInfo(path()).isDir());
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<HistoryKeeper> keeper_;
};

} // namespace harnvik

// Runs without a GUI. The moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(harnvik::HistoryKeeperTest)
#include "history_keeper_test.moc"
