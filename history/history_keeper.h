#pragma once

#include "history/history_file.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <map>
#include <utility>

namespace harnvik {

class Board;
class HistoryWriter;
struct MeasurementPoint;

// Who measures: kept with every visit.
struct BenchIdentity {
    QString bench;
    QString technician;
    QString shop;
};

// Keeps the board's visits in the bench's history as they are made. Changes are gathered on the
// window's thread, the latest of each pin and kind, and handed at most a second later to a thread of
// its own, which alone opens and writes the file: nothing of the history waits on the window.
// A visit begins with the first reading after the start, a Clear or an Open, and ends at the next
// Clear or Open, or the program's end. An opened report's readings begin the next visit.
class HistoryKeeper : public QObject {
    Q_OBJECT
public:
    HistoryKeeper(Board& board, QString path, BenchIdentity identity, QObject* parent = nullptr);
    // Hands over what is gathered, and waits for the file's thread to write it.
    ~HistoryKeeper() override;
    HistoryKeeper(const HistoryKeeper&) = delete;
    HistoryKeeper& operator=(const HistoryKeeper&) = delete;

    // The visit under way; empty before the first reading.
    const QString& visitId() const { return visit_.id; }
    // Hands over what is gathered now, rather than at the next hand-over.
    void handOver();
    // Who measures from now on: the visit under way too.
    void setIdentity(BenchIdentity identity);

signals:
    // Why the history cannot be kept, or is behind; said once for each new reason.
    void problem(const QString& words);
    // A batch reached the file (for the history's views).
    void written();
    void toWrite(const harnvik::HistoryBatch& batch);

private:
    void noteReading(const MeasurementPoint& point, ReadingKind kind);
    void endVisit();

    Board& board_;
    BenchIdentity identity_;
    HistoryVisit visit_;
    bool visitChanged_ = false;
    std::map<std::pair<std::size_t, ReadingKind>, HistoryReading> gathered_;
    QTimer handOverTimer_;
    HistoryWriter* writer_ = nullptr; // lives on writerThread_
    QThread writerThread_;
};

} // namespace harnvik
