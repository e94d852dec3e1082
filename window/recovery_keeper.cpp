#include "window/recovery_keeper.h"

#include "guide/limits.h"
#include "window/board.h"
#include "window/dialogs.h"
#include "window/isolated.h"
#include "window/main_window.h"
#include "window/regular_file.h"
#include "window/text.h"

#include <QDir>
#include <QFileInfo>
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

#include <algorithm>

namespace harnvik {

namespace {

constexpr auto filePattern = "recovery-*.json";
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

QString question(const Recovery& recovery) {
    const auto count = static_cast<int>(recovery.fields.size());
    QString reference = recovery.reference;
    if (reference.size() > longestReferenceAsked)
        reference = reference.left(longestReferenceAsked) + QChar(0x2026);
    return QStringLiteral("Harnvik did not close normally. Restore %1%2 from %3?")
        .arg(count == 1 ? QStringLiteral("the 1 reading") : QStringLiteral("the %1 readings").arg(count),
             reference.isEmpty() ? QString() : QStringLiteral(" of board ") + isolated(reference),
             QLocale::c().toString(recovery.lastChange.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm")));
}

} // namespace

RecoveryKeeper::RecoveryKeeper(MainWindow& guide, Board& board, QString folder)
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
    // A close by the title bar, Alt+F4 or the window manager is an end chosen.
    connect(&guide, &MainWindow::closing, this, &RecoveryKeeper::removeFile);
}

// The program ends by its own choice: nothing is left to offer.
RecoveryKeeper::~RecoveryKeeper() {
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
    Recovery recovery{lastChange_.isValid() ? lastChange_ : QDateTime::currentDateTime(),
                      exactly(board_.model().reference()),
                      {}};
    for (const MeasurementPoint& point : measurementPoints) {
        const PinEntry& pin = board_.model().entry(point);
        // A name of broken UTF-8 may decode to more characters than it was held to: cut again.
        const QString meter = fromUtf8(pin.meter).left(static_cast<qsizetype>(longestMeterName));
        if (!pin.reading.empty())
            recovery.fields.push_back({latin1(point.field()), exactly(pin.reading), meter});
    }
    return recovery;
}

void RecoveryKeeper::writeNow() {
    writeTimer_->stop();
    // The last write still under way (a slow disk): this one follows it a little later.
    if (writing_.valid() && writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        writeTimer_->start();
        return;
    }
    Recovery recovery = snapshot();
    if (recovery.fields.empty()) {
        removeFile();
        return;
    }
    if (lock_ == nullptr) {
        if (!QDir().mkpath(folder_)) {
            sayProblem(QStringLiteral("the folder cannot be made"));
            return;
        }
        lock_ = lockOf(path_);
        if (!lock_->tryLock(0)) {
            lock_.reset();
            sayProblem(QStringLiteral("its lock cannot be made"));
            return;
        }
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
                                    QMessageBox::Ok, &guide_);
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
        if (read.recovery->fields.empty()) {
            QFile::remove(path);
            continue;
        }
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Harnvik"), question(*read.recovery));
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
    for (const MeasurementPoint& point : measurementPoints) {
        const auto kept = std::ranges::find(recovery.fields, latin1(point.field()), &RecoveredField::name);
        board_.restore(point, kept == recovery.fields.end() ? QString() : kept->text,
                       kept == recovery.fields.end() ? std::string() : kept->meter.toStdString());
    }
    board_.setReference(recovery.reference.toStdU16String());
    lastChange_ = recovery.lastChange;
    writeNow(); // kept again, in this program's own file, before the old one goes
    finishWriting();
}

} // namespace harnvik

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_recovery_keeper.cpp"
