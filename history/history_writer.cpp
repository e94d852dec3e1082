/*
 * Writes history batches on the writer's thread. Each batch is first merged into what is still
 * unwritten, and the file is opened the first time something is to be written. A failed write
 * leaves the merged batch to go out with the next one. Problems are emitted once for each distinct
 * message.
 */
#include "history/history_writer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace harnvik {

namespace {

// A visit written again replaces its earlier state; readings are kept in order.
void append(HistoryBatch& to, const HistoryBatch& batch) {
    // Example: pending visit A plus a batch holding A and B leaves the newer A in A's place, then
    // B after it.
    for (const HistoryVisit& visit : batch.visits) {
        auto same = std::find_if(to.visits.begin(), to.visits.end(),
                                 [&visit](const HistoryVisit& kept) { return kept.id == visit.id; });
        if (same != to.visits.end())
            *same = visit;
        else
            to.visits.push_back(visit);
    }
    // Readings are only appended, never merged, so every change reaches the file in the order it
    // arrived.
    to.readings.insert(to.readings.end(), batch.readings.begin(), batch.readings.end());
}

} // namespace

HistoryWriter::HistoryWriter(QString path)
    : path_(std::move(path)) {}

HistoryWriter::~HistoryWriter() = default;

void HistoryWriter::write(const HistoryBatch& batch) {
    append(behind_, batch);
    // With nothing pending, or no file that can be opened, nothing is written and the merged batch
    // stays in behind_.
    if (behind_.empty() || !opened())
        return;
    const QString problem = file_->write(behind_);
    if (!problem.isEmpty()) {
        say(QStringLiteral("The history is behind: %1. It is written again with the next change; the "
                           "readings are safe in the recovery file.")
                .arg(problem));
        return;
    }
    // Only a full success clears the pending batch and the remembered problem, so a later failure
    // with the same words is said again.
    behind_ = {};
    lastProblem_.clear();
    emit written();
}

bool HistoryWriter::opened() {
    if (file_)
        return true;
    if (refused_)
        return false;
    // The file's folder is made first, since the open call is told it may create the file.
    QDir().mkpath(QFileInfo(path_).path());
    HistoryOpening opening = HistoryFile::open(path_, true);
    if (!opening.file) {
        // A refusal is final: later calls return false at once without trying to open again.
        refused_ = true;
        behind_ = {};
        say(opening.problem + QStringLiteral(" Harnvik works on without its history."));
        return false;
    }
    file_ = std::move(opening.file);
    return true;
}

void HistoryWriter::say(const QString& words) {
    // A repeat of the last message is dropped; a different message, or the same one after a
    // success cleared it, is emitted.
    if (words == lastProblem_)
        return;
    lastProblem_ = words;
    emit problem(words);
}

} // namespace harnvik
