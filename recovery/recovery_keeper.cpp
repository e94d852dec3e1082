#include "recovery/recovery_keeper.h"

#include "core/board.h"
#include "core/dialogs.h"
#include "core/guide.h"
#include "core/isolated.h"
#include "core/regular_file.h"
#include "core/text.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

#include <cstdio>

namespace harnvik {

namespace {

constexpr auto filePattern = "recovery-*.json";
constexpr auto lockPattern = "recovery-*.json.lock";
constexpr qsizetype longestReferenceAsked = 60;

// A lock that only a program that has ended gives up: by default QLockFile also takes a lock of a
// running program once it is older than 30 s.
std::unique_ptr<QLockFile> lockOf(const QString& recoveryPath) {
    auto lock = std::make_unique<QLockFile>(recoveryPath + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

// Whether a lock file shows a Harnvik that runs now on this host: a lock that says less (garbage,
// empty, a folder, another host's, a process that has ended) belongs to no one.
bool showsLiveHarnvik(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0 || host != QSysInfo::machineHostName())
        return false;
#ifdef Q_OS_UNIX
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    return true;
#endif
}

// The lock of a file another Harnvik left, taken when no running Harnvik on this host holds it;
// nothing when one does. A stale lock is removed under a lock of its own, so that two programs
// starting at once never both take the same file. A lock that is no regular file (a named pipe,
// which Qt's own check would wait on for ever to read) is stale unread.
std::unique_ptr<QLockFile> takeLeftLock(const QString& recoveryPath) {
    const QString lockPath = recoveryPath + QStringLiteral(".lock");
    const auto readable = [&lockPath] { return !QFileInfo::exists(lockPath) || isRegularFile(lockPath); };
    std::unique_ptr<QLockFile> lock = lockOf(recoveryPath);
    if (readable() && lock->tryLock(0))
        return lock;
    QLockFile removal(lockPath + QStringLiteral(".rmlock"));
    if ((readable() && showsLiveHarnvik(*lock)) || !removal.tryLock(0) ||
        (readable() && showsLiveHarnvik(*lock)))
        return nullptr;
    if (!QFile::remove(lockPath) && !QDir().rmdir(lockPath))
        QFile::rename(lockPath, lockPath + QStringLiteral(".stale")); // a folder that holds something
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

QString shortenedReference(const Recovery& recovery) {
    QString reference = recovery.reference;
    if (reference.size() > longestReferenceAsked)
        reference = reference.left(longestReferenceAsked) + QChar(0x2026);
    return reference;
}

QString timeAsked(const QDateTime& time) {
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
}

// After a crash: the readings kept and when they last changed.
QString questionAfterACrash(const Recovery& recovery) {
    int count = 0;
    for (const RecoveredField& field : recovery.fields)
        count += (field.text.isEmpty() ? 0 : 1) + (field.diode.text.isEmpty() ? 0 : 1) +
                 (field.resistance.text.isEmpty() ? 0 : 1);
    const QString reference = shortenedReference(recovery);
    return QStringLiteral("Harnvik did not close normally. Restore %1%2 from %3?")
        .arg(count == 0   ? QStringLiteral("the notes")
             : count == 1 ? QStringLiteral("the 1 reading")
                          : QStringLiteral("the %1 readings").arg(count),
             reference.isEmpty() ? QString() : QStringLiteral(" of board ") + isolated(reference),
             timeAsked(recovery.lastChange));
}

// After a close with unsaved readings: how many were not in a saved report, and when it closed.
QString questionAfterAClose(const Recovery& recovery, const ClosedRecord& closed) {
    const QString reference = shortenedReference(recovery);
    const QString what = closed.unsaved == 0   ? QStringLiteral("notes that are")
                         : closed.unsaved == 1 ? QStringLiteral("1 reading that is")
                                               : QStringLiteral("%1 readings that are").arg(closed.unsaved);
    return QStringLiteral("Harnvik was closed with %1 not in a saved report (%2%3). Restore %4?")
        .arg(what, reference.isEmpty() ? QString() : QStringLiteral("board %1, ").arg(isolated(reference)),
             timeAsked(closed.at), closed.unsaved == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString question(const Recovery& recovery) {
    return recovery.closed ? questionAfterAClose(recovery, *recovery.closed) : questionAfterACrash(recovery);
}

// Ctrl+C copies the question's text, as a message box does on Windows only: for a repair's notes.
class CopyableQuestion : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy))
            QGuiApplication::clipboard()->setText(text());
        else
            QMessageBox::keyPressEvent(event);
    }
};

bool holdsNothing(const Recovery& recovery) {
    return recovery.fields.empty() && recovery.boardNote.isEmpty();
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Guide& guide, Board& board, QString folder)
    : QObject(&guide)
    , guide_(guide)
    , board_(board)
    , folder_(std::move(folder))
    , path_(QDir(folder_).filePath(
          QStringLiteral("recovery-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))))
    , writeTimer_(new QTimer(this)) {
    writeTimer_->setSingleShot(true);
    writeTimer_->setInterval(writeDelayMs);
    connect(writeTimer_, &QTimer::timeout, this, &RecoveryKeeper::writeNow);
    connect(&board, &Board::readingChanged, this, &RecoveryKeeper::changed);
    connect(&board, &Board::referenceChanged, this, &RecoveryKeeper::changed);
    connect(&board, &Board::cleared, this, &RecoveryKeeper::changed);
    connect(&board, &Board::noteChanged, this, &RecoveryKeeper::changed);
    connect(&board, &Board::boardNoteChanged, this, &RecoveryKeeper::changed);
    connect(&board, &Board::unpoweredChanged, this, &RecoveryKeeper::changed);
    connect(&board, &Board::knownGoodChanged, this, &RecoveryKeeper::changed);
    // A close by the title bar, Alt+F4 or the window manager is an end chosen, but may be a slip:
    // the close stays at once, and readings not in a saved report stay for the next start.
    connect(&guide, &Guide::closing, this, &RecoveryKeeper::keepOrRemoveAtClose);
}

// The program ends by its own choice, past its window's close, which kept what was unsaved.
RecoveryKeeper::~RecoveryKeeper() {
    lockedForTheRun_ = false;
    removeFile();
}

QString RecoveryKeeper::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void RecoveryKeeper::changed() {
    lastChange_ = QDateTime::currentDateTime();
    // Not restarted by each change: typing on never holds the write back by more than the delay.
    if (!writeTimer_->isActive())
        writeTimer_->start();
}

Recovery RecoveryKeeper::snapshot() const {
    return recoveryOf(board_.model().snapshot(),
                      lastChange_.isValid() ? lastChange_ : QDateTime::currentDateTime());
}

void RecoveryKeeper::writeNow() {
    writeTimer_->stop();
    // The last write still under way (a slow disk): this one follows it a little later.
    if (writing_.valid() && writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        writeTimer_->start();
        return;
    }
    Recovery recovery = snapshot();
    if (holdsNothing(recovery)) {
        removeFile();
        return;
    }
    if (const QString problem = takeLock(); !problem.isEmpty()) {
        sayProblem(problem);
        return;
    }
    // The texts are shared, not copied; encoding and writing them, with the disk's flush, happen
    // away from the window's thread, so that the refresh tick stays on time.
    writing_ = std::async(std::launch::async, [this, path = path_, recovery = std::move(recovery)] {
        const QString problem = writeRecoveryFile(path, recovery);
        if (!problem.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, problem] { sayProblem(problem); }, Qt::QueuedConnection);
    });
}

QString RecoveryKeeper::takeLock() {
    if (lock_ != nullptr)
        return {};
    if (!QDir().mkpath(folder_))
        return QStringLiteral("the folder cannot be made");
    lock_ = lockOf(path_);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return QStringLiteral("its lock cannot be made");
    }
    return {};
}

// A lock that cannot be taken now is said when there is something to keep.
void RecoveryKeeper::holdLockForTheRun() {
    lockedForTheRun_ = takeLock().isEmpty();
}

int RecoveryKeeper::othersRunning() const {
    const QDir folder(folder_);
    int running = 0;
    for (const QString& name : folder.entryList({latin1(lockPattern)}, QDir::Files)) {
        const QString lockPath = folder.filePath(name);
        const QString recoveryPath = lockPath.chopped(5); // ".lock"
        if (recoveryPath == path_ || !isRegularFile(lockPath))
            continue;
        if (QFileInfo::exists(recoveryPath)) {
            if (showsLiveHarnvik(*lockOf(recoveryPath)))
                ++running;
        } else if (takeLeftLock(recoveryPath) == nullptr) {
            ++running; // a running Harnvik with nothing to keep yet; an ended one's lock is gone now
        }
    }
    return running;
}

void RecoveryKeeper::keepOrRemoveAtClose() {
    writeTimer_->stop();
    finishWriting();
    const BoardModel& model = board_.model();
    Recovery recovery = snapshot();
    if ((model.unsavedCount() == 0 && !model.notesUnsaved() && !model.unpoweredUnsaved()) ||
        holdsNothing(recovery)) {
        lockedForTheRun_ = false;
        removeFile();
        return;
    }
    recovery.closed =
        ClosedRecord{QDateTime::currentDateTime(), model.unsavedCount() + model.unpoweredUnsavedCount()};
    // On this thread: the program may end as soon as the window has closed. A message now would
    // hold the closing program open, so a problem goes to standard error.
    QString problem = takeLock();
    if (problem.isEmpty())
        problem = writeRecoveryFile(path_, recovery);
    if (!problem.isEmpty())
        std::fprintf(stderr, "harnvik: the unsaved readings cannot be kept in %s: %s\n",
                     qPrintable(QDir::toNativeSeparators(path_)), qPrintable(problem));
    lockedForTheRun_ = false;
    lock_.reset(); // the file stays, for the next start to offer
}

void RecoveryKeeper::finishWriting() {
    if (writing_.valid())
        writing_.wait();
}

void RecoveryKeeper::sayProblem(const QString& problem) {
    if (problemSaid_)
        return;
    problemSaid_ = true;
    auto* message = new QMessageBox(QMessageBox::Warning, QStringLiteral("Harnvik"),
                                    QStringLiteral("The readings cannot be kept for after a crash in %1: %2. "
                                                   "The guide works on; a saved report keeps them.")
                                        .arg(isolated(QDir::toNativeSeparators(folder_)), problem),
                                    QMessageBox::Ok, guide_.dialogParent());
    message->setObjectName(QStringLiteral("recoveryProblem"));
    message->setTextFormat(Qt::PlainText);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setWindowModality(Qt::NonModal);
    message->show();
}

void RecoveryKeeper::removeFile() {
    writeTimer_->stop();
    finishWriting(); // a write that ended after the removal would bring the file back
    if (lock_ == nullptr)
        return;
    QFile::remove(path_);
    if (!lockedForTheRun_)
        lock_.reset(); // which removes the lock file
}

void RecoveryKeeper::offerLeftRecoveries() {
    QDir folder(folder_);
    QStringList names = folder.entryList({latin1(filePattern)}, QDir::Files, QDir::Time);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // A named pipe, a folder or a device of that name, or a link to one, is none of ours.
        if (path == path_ || !isRegularFile(path))
            continue;
        const std::unique_ptr<QLockFile> lock = takeLeftLock(path);
        if (lock == nullptr)
            continue; // a running Harnvik's own
        const RecoveryRead read = readRecoveryFile(path);
        if (!read.recovery) {
            const QString aside = path + QStringLiteral(".refused");
            QFile::remove(aside);
            QFile::rename(path, aside);
            QMessageBox refusal(
                QMessageBox::Warning, QStringLiteral("Harnvik"),
                QStringLiteral("Harnvik did not close normally, but the readings it kept cannot "
                               "be restored: %1. The file is set aside as %2.")
                    .arg(read.problem, isolated(QDir::toNativeSeparators(aside))));
            refusal.setObjectName(QStringLiteral("recoveryRefused"));
            refusal.setTextFormat(Qt::PlainText);
            execDialog(refusal);
            continue;
        }
        if (holdsNothing(*read.recovery)) {
            QFile::remove(path);
            continue;
        }
        CopyableQuestion ask(QMessageBox::Question, QStringLiteral("Harnvik"), question(*read.recovery));
        ask.setObjectName(QStringLiteral("recoveryQuestion"));
        ask.setTextFormat(Qt::PlainText);
        QPushButton* restoreButton = ask.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
        QPushButton* discardButton = ask.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        ask.setDefaultButton(restoreButton);
        execDialog(ask);
        if (ask.clickedButton() == discardButton) {
            QFile::remove(path);
        } else if (ask.clickedButton() == restoreButton) {
            restore(*read.recovery);
            QFile::remove(path);
            return; // one board at a time: any other is offered at the next start
        }
    }
}

void RecoveryKeeper::restore(const Recovery& recovery) {
    // A file without known-good boards leaves those chosen in this run as they are.
    board_.restore(snapshotOf(recovery));
    lastChange_ = recovery.lastChange;
    writeNow(); // kept again, in this program's own file, before the old one goes
    finishWriting();
    // Carry on where the board was left: the first pin not measured, as a click would select it.
    if (const MeasurementPoint* next = board_.model().firstNotMeasured())
        guide_.selectPin(*next);
}

} // namespace harnvik

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_recovery_keeper.cpp"
