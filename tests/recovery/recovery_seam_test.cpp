// The recovery with a real board and a stand-in for the guide: no main window is made, so the keeper
// can reach the board only through Board and Guide.
#include "core/board.h"
#include "core/dialogs.h"
#include "core/recovery_file.h"
#include "recovery/recovery_keeper.h"
#include "tests/support/stand_in_guide.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace harnvik;

namespace {

const MeasurementPoint& pin(std::string_view field) {
    return *pointByField(field);
}

// A board and the guide standing in for the window, with the keeper of the board's recovery file.
struct Run {
    explicit Run(const QString& folder)
        : guide(board)
        , keeper(new RecoveryKeeper(guide, board, folder)) {}
    Board board;
    testing::StandInGuide guide;
    RecoveryKeeper* keeper; // owned by the guide
};

} // namespace

class RecoverySeamTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void init() {
        QVERIFY(folder.isValid());
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder.filePath(name));
    }

    // What the board holds is kept as it changes; a guide closed with it unsaved leaves the file, and
    // the next run's Restore puts the same board back and selects where to carry on.
    void aBoardClosedUnsavedComesBackWhole() {
        auto first = std::make_unique<Run>(folder.path());
        first->board.type(pin("IC503_1"), QStringLiteral("3.6"));
        first->board.capture(pin("IC503_2"), QStringLiteral("3.7"), QStringLiteral("Fluke 287"));
        first->board.setNote(pin("IC503_4"), QStringLiteral("no pad"));
        first->board.typeUnpowered(pin("Q304_1"), ReadingKind::Diode, QStringLiteral("0.52"));
        first->board.setReference(u"SN 4711");
        first->board.setBoardNote(QStringLiteral("came in dead"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first->keeper->path()), 5000);
        first->guide.close();
        const RecoveryRead kept = readRecoveryFile(first->keeper->path());
        QVERIFY2(kept.recovery.has_value(), qPrintable(kept.problem));
        QVERIFY(kept.recovery->closed.has_value());
        QCOMPARE(kept.recovery->closed->unsaved, 3);

        Run second(folder.path());
        QString asked;
        answerNextDialog([&asked](QDialog& dialog) {
            asked = qobject_cast<QMessageBox*>(&dialog)->text();
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        second.keeper->offerLeftRecoveries();
        QVERIFY2(asked.startsWith(QStringLiteral("Harnvik was closed with 3 readings")), qPrintable(asked));
        const BoardModel& before = first->board.model();
        const BoardModel& after = second.board.model();
        for (const MeasurementPoint& point : measurementPoints) {
            QVERIFY(after.reading(point) == before.reading(point));
            QCOMPARE(after.meterOf(point), before.meterOf(point));
            QCOMPARE(after.entry(point).takenAtMs, before.entry(point).takenAtMs);
            QVERIFY(after.entry(point).note == before.entry(point).note);
            QVERIFY(after.entry(point).diode == before.entry(point).diode);
        }
        QVERIFY(after.reference() == u"SN 4711");
        QVERIFY(after.boardNote() == u"came in dead");
        QCOMPARE(second.guide.asked, (std::vector{&pin("IC503_3")}));
        QCOMPARE(after.selected(), &pin("IC503_3"));
        first.reset();
    }

    // Everything in a saved report: the close leaves nothing to offer.
    void aBoardClosedSavedLeavesNothing() {
        Run run(folder.path());
        run.board.type(pin("IC503_1"), QStringLiteral("3.6"));
        run.board.markSaved();
        run.keeper->writeNow();
        run.keeper->finishWriting();
        QVERIFY(QFileInfo::exists(run.keeper->path()));
        run.guide.close();
        QVERIFY(!QFileInfo::exists(run.keeper->path()));
    }
};

QTEST_MAIN(RecoverySeamTest)
#include "recovery_seam_test.moc"
