#pragma once

#include "core/recovery_file.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>

class QLockFile;
class QTimer;

namespace harnvik {

class Board;
class Guide;

// Keeps the board's readings for after an end nobody chose, and after a close with readings not in a
// saved report. While any pin holds a reading or a note, the texts, sources, times, notes and the
// reference are written to this program's own recovery file within a second of a change, never on
// the refresh tick's path. The file is held with a lock while the program runs. A close with
// everything saved deletes it; a close with unsaved readings leaves it, with a record of the close;
// a crash or a kill leaves it too, and the next start offers it back.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // folder: where the recovery files of every running Harnvik lie. The guide's window is the
    // parent of its messages, and its closing an end chosen; the readings are the board's.
    RecoveryKeeper(Guide& guide, Board& board, QString folder = defaultFolder());
    ~RecoveryKeeper() override;
    RecoveryKeeper(const RecoveryKeeper&) = delete;
    RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

    static QString defaultFolder(); // the application's data location
    static constexpr int writeDelayMs = 500;

    // At start, before the guide shows: a recovery file that no running Harnvik holds is offered
    // back in a question of its own (Restore, the default, or Discard); a broken one is refused
    // with a message and set aside. After Restore the first pin not measured is selected.
    void offerLeftRecoveries();

    // How many other Harnviks run now, by the locks they hold in the folder. A lock left by one
    // that has ended, with no recovery file beside it, is cleared away.
    int othersRunning() const;
    // Takes this program's lock now and keeps it until the close, also while no file is kept, so
    // that a Harnvik started later counts this one.
    void holdLockForTheRun();

    QString path() const { return path_; }
    // Writes the readings now, on another thread, or deletes the file when every pin is empty.
    void writeNow();
    // Waits until the write under way, if any, is done.
    void finishWriting();
    Recovery snapshot() const;

private:
    void changed();
    // What the start found among the left files that it could not offer or remove.
    struct LeftFiles {
        QString firstRefusal; // the first damaged file's problem, in words
        QString firstAside;   // and where it was set aside
        int refused = 0;
        QStringList stuck; // the files that could not be removed or set aside
    };
    void refuse(const QString& path, const QString& problem, LeftFiles& left);
    void removeLeft(const QString& path, LeftFiles& left);
    bool offer(const QString& path, const Recovery& recovery, LeftFiles& left); // true once restored
    void sayLeftProblems(const LeftFiles& left);
    void restore(const Recovery& recovery);
    QString takeLock(); // the problem in words, empty once held
    void keepOrRemoveAtClose();
    void sayCloseNotKept(const QString& problem, qint64 bytesNeeded);
    void removeFile();
    void sayProblem(const QString& problem);

    Guide& guide_;
    Board& board_;
    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QTimer* writeTimer_;
    QDateTime lastChange_;
    std::future<void> writing_;
    bool problemSaid_ = false;
    bool lockedForTheRun_ = false;
};

} // namespace harnvik
