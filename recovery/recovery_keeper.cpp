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
#include <QStorageInfo>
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
// The ends of a file's name whose close could not be written: for want of room, or for another reason.
constexpr auto diskFullMark = ".disk-full-at-close.json";
constexpr auto closeFailedMark = ".unwritten-at-close.json";
constexpr qsizetype longestReferenceAsked = 60;

// A lock that only a program that has ended gives up: by default QLockFile also takes a lock of a
// running program once it is older than 30 s.
std::unique_ptr<QLockFile> lockOf(const QString& recoveryPath) {
    auto lock = std::make_unique<QLockFile>(recoveryPath + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

// Whether a process runs a program of that file name, where the system tells: its executable's link,
// or else (another user's process) the first 15 characters of its name, which anyone may read. A
// program replaced while it runs still counts; a system without /proc tells nothing, and then any
// process does.
bool runsProgram(qint64 pid, const QString& program) {
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString running = QFileInfo(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget()).fileName();
    if (running.endsWith(QLatin1StringView(" (deleted)")))
        running.chop(10);
    if (!running.isEmpty())
        return running == program;
    QFile name(proc + QStringLiteral("comm"));
    if (!name.open(QIODevice::ReadOnly))
        return true;
    constexpr qsizetype longestName = 15; // TASK_COMM_LEN, less its terminating zero
    return QString::fromUtf8(name.read(64)).trimmed() == program.left(longestName);
}

// Whether the lock file shows a Harnvik that runs now on this host: a lock written by a program of
// this one's name, whose process is alive and runs a program of that name.
// The one rule by which a left file is offered or passed over and by which the others running are
// counted. A lock that says less (garbage, empty, a folder, a pipe, another host's, another
// program's, a process that has ended or whose number now runs another program) belongs to no one.
bool heldByRunningHarnvik(const QString& lockPath) {
    if (!isRegularFile(lockPath))
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    // Qt writes the name of the program's file as the lock's application.
    const QString ours = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!QLockFile(lockPath).getLockInfo(&pid, &host, &application) || pid <= 0 ||
        host != QSysInfo::machineHostName() || application != ours)
        return false;
#ifdef Q_OS_UNIX
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
#endif
    return runsProgram(pid, ours);
}

// A left file's lock, as the start finds it.
struct LeftLock {
    std::unique_ptr<QLockFile> lock; // taken: the file is this program's to offer
    bool running = false;            // a running Harnvik holds the file, or is clearing its lock now
    // Neither: no Harnvik holds the file, but its lock cannot be taken (a folder that cannot be
    // written): the file is offered without it.
};

// The lock of a file another Harnvik left, taken when no running Harnvik on this host holds it. A
// stale lock is removed under a lock of its own, so that two programs starting at once never both
// take the same file. A lock that is no regular file (a named pipe, which Qt's own check would wait
// on for ever to read) is stale unread. Qt's own staleness check is never asked: it is not this rule.
LeftLock takeLeftLock(const QString& recoveryPath) {
    const QString lockPath = recoveryPath + QStringLiteral(".lock");
    const auto present = [&lockPath] {
        return QFileInfo::exists(lockPath) || QFileInfo(lockPath).isSymLink();
    };
    LeftLock left{lockOf(recoveryPath)};
    if (!present() && left.lock->tryLock(0))
        return left;
    if (heldByRunningHarnvik(lockPath))
        return {nullptr, true};
    QLockFile removal(lockPath + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0)) {
        left.running = removal.error() == QLockFile::LockFailedError; // another start clears it now
        left.lock.reset();
        return left;
    }
    if (heldByRunningHarnvik(lockPath))
        return {nullptr, true};
    if (present() && !QFile::remove(lockPath) && !QDir().rmdir(lockPath))
        QFile::rename(lockPath, lockPath + QStringLiteral(".stale")); // a folder that holds something
    if (!left.lock->tryLock(0))
        left.lock.reset();
    return left;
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

// What a file keeps, as a question names it: "the 3 readings of board SN 4711".
QString readingsKept(const Recovery& recovery) {
    int count = 0;
    for (const RecoveredField& field : recovery.fields)
        count += (field.text.isEmpty() ? 0 : 1) + (field.diode.text.isEmpty() ? 0 : 1) +
                 (field.resistance.text.isEmpty() ? 0 : 1);
    const QString reference = shortenedReference(recovery);
    return (count == 0   ? QStringLiteral("the notes")
            : count == 1 ? QStringLiteral("the 1 reading")
                         : QStringLiteral("the %1 readings").arg(count)) +
           (reference.isEmpty() ? QString() : QStringLiteral(" of board ") + isolated(reference));
}

// After a crash: the readings kept and when they last changed.
QString questionAfterACrash(const Recovery& recovery) {
    return QStringLiteral("Harnvik did not close normally. Restore %1 from %2?")
        .arg(readingsKept(recovery), timeAsked(recovery.lastChange));
}

// After a close whose readings could not be written: what was kept while it ran.
QString questionAfterAnUnwrittenClose(const Recovery& recovery, bool diskFull) {
    const QString what =
        diskFull ? QStringLiteral("Harnvik was closed, but the disk was full, so the readings could not be "
                                  "written at the close.")
                 : QStringLiteral("Harnvik was closed, but the readings could not be written at the close.");
    return QStringLiteral("%1 Restore %2 as kept at %3?")
        .arg(what, readingsKept(recovery), timeAsked(recovery.lastChange));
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

QString question(const Recovery& recovery, const QString& path) {
    if (path.endsWith(latin1(diskFullMark)) || path.endsWith(latin1(closeFailedMark)))
        return questionAfterAnUnwrittenClose(recovery, path.endsWith(latin1(diskFullMark)));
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
        if (recoveryPath == path_)
            continue;
        if (heldByRunningHarnvik(lockPath))
            ++running;
        else if (!QFileInfo::exists(recoveryPath))
            takeLeftLock(recoveryPath); // an ended one's lock, with nothing to offer, is cleared away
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
    // On this thread: the program may end as soon as the window has closed.
    QString problem = takeLock();
    if (problem.isEmpty())
        problem = writeRecoveryFile(path_, recovery);
    if (!problem.isEmpty())
        sayCloseNotKept(problem, recoveryJson(recovery).size());
    lockedForTheRun_ = false;
    lock_.reset(); // the file stays, for the next start to offer
}

// The file kept while the program ran stays, renamed to say that the close could not be written and
// why, so that the next start does not take it for a crash. A rename needs no room on the disk.
void RecoveryKeeper::sayCloseNotKept(const QString& problem, qint64 bytesNeeded) {
    const QStorageInfo disk(folder_);
    const bool full = disk.isValid() && disk.bytesAvailable() < bytesNeeded;
    const QDateTime kept = QFileInfo(path_).lastModified();
    const bool renamed =
        QFileInfo::exists(path_) &&
        QFile::rename(path_, path_.chopped(5) + latin1(full ? diskFullMark : closeFailedMark));
    const QString why = full ? QStringLiteral("the disk is full") : problem;
    std::fprintf(stderr, "harnvik: the unsaved readings cannot be kept in %s at the close: %s\n",
                 qPrintable(QDir::toNativeSeparators(path_)), qPrintable(why));
    const QString what =
        renamed
            ? QStringLiteral("The next start offers them as they were kept at %1; what changed after that "
                             "is lost.")
                  .arg(QLocale::c().toString(kept, QStringLiteral("HH:mm")))
            : QStringLiteral("They cannot be offered at the next start.");
    showMessage(guide_.dialogParent(), QMessageBox::Warning, QStringLiteral("Harnvik"),
                QStringLiteral("The readings not in a saved report could not be written at the close: %1. %2")
                    .arg(why, what));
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
    const QStringList names = folder.entryList({latin1(filePattern)}, QDir::Files, QDir::Time);
    LeftFiles left;
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // A named pipe, a folder or a device of that name, or a link to one, is none of ours.
        if (path == path_ || !isRegularFile(path))
            continue;
        const LeftLock lock = takeLeftLock(path);
        if (lock.running)
            continue;
        const RecoveryRead read = readRecoveryFile(path);
        if (!read.recovery) {
            refuse(path, read.problem, left);
            continue;
        }
        if (holdsNothing(*read.recovery)) {
            removeLeft(path, left);
            continue;
        }
        if (offer(path, *read.recovery, left))
            break; // one board at a time: any other is offered at the next start
    }
    sayLeftProblems(left);
}

// A damaged file is set aside, under a name no start offers again.
void RecoveryKeeper::refuse(const QString& path, const QString& problem, LeftFiles& left) {
    const QString aside = path + QStringLiteral(".refused");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        left.stuck << path;
    if (left.refused++ == 0) {
        left.firstRefusal = problem;
        left.firstAside = aside;
    }
}

void RecoveryKeeper::removeLeft(const QString& path, LeftFiles& left) {
    if (!QFile::remove(path) && QFileInfo::exists(path))
        left.stuck << path;
}

bool RecoveryKeeper::offer(const QString& path, const Recovery& recovery, LeftFiles& left) {
    CopyableQuestion ask(QMessageBox::Question, QStringLiteral("Harnvik"), question(recovery, path));
    ask.setObjectName(QStringLiteral("recoveryQuestion"));
    ask.setTextFormat(Qt::PlainText);
    QPushButton* restoreButton = ask.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    QPushButton* discardButton = ask.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    ask.setDefaultButton(restoreButton);
    execDialog(ask);
    if (ask.clickedButton() == discardButton) {
        removeLeft(path, left);
    } else if (ask.clickedButton() == restoreButton) {
        restore(recovery);
        removeLeft(path, left);
        return true;
    }
    return false;
}

// Said once, however many files: damaged ones set aside, and those that cannot be removed from a
// folder this program may not change, which the next start offers again.
void RecoveryKeeper::sayLeftProblems(const LeftFiles& left) {
    QStringList said;
    if (left.refused == 1)
        said << QStringLiteral("Harnvik did not close normally, but the readings it kept cannot be restored: "
                               "%1. The file is set aside as %2.")
                    .arg(left.firstRefusal, isolated(QDir::toNativeSeparators(left.firstAside)));
    else if (left.refused > 1)
        said << QStringLiteral(
                    "The readings kept by %1 earlier runs of Harnvik cannot be restored. The first: %2. "
                    "The files are set aside in %3, each named as before with \".refused\" added.")
                    .arg(left.refused)
                    .arg(left.firstRefusal, isolated(QDir::toNativeSeparators(folder_)));
    if (!left.stuck.isEmpty())
        said << QStringLiteral("%1 in %2 cannot be removed or set aside, as the folder cannot be changed; "
                               "the next start offers %3 again.")
                    .arg(left.stuck.size() == 1 ? QStringLiteral("The recovery file %1")
                                                      .arg(isolated(QFileInfo(left.stuck.front()).fileName()))
                                                : QStringLiteral("%1 recovery files").arg(left.stuck.size()),
                         isolated(QDir::toNativeSeparators(folder_)),
                         left.stuck.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    if (said.isEmpty())
        return;
    QMessageBox message(QMessageBox::Warning, QStringLiteral("Harnvik"), said.join(u' '));
    message.setObjectName(QStringLiteral("recoveryRefused"));
    message.setTextFormat(Qt::PlainText);
    execDialog(message);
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
