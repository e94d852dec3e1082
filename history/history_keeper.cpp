/*
 * Turns the board's signals into history records and passes them to a HistoryWriter on its own
 * low-priority thread. A visit begins with the first non-empty reading: it gets a new UUID and the
 * identity then in force. Changes are gathered by pin and kind, and a later change replaces one
 * not yet handed over. A single-shot timer then sends the visit and the gathered readings as one
 * batch through the queued toWrite signal. Clear, Open, a new identity and destruction hand over
 * at once.
 */
#include "history/history_keeper.h"

#include "core/board.h"
#include "core/text.h"
#include "history/history_writer.h"

#include <QDateTime>
#include <QUuid>

namespace harnvik {

namespace {

// At most this long between a change and its hand-over to the file's thread, which writes at once.
constexpr int handOverMs = 1000;

std::int64_t now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Example: empty text gives NotMeasured, and text that does not parse gives NotAReading. A
// comparison that disagrees gives OutOfRange. Agreement, or no comparison at all, gives InRange.
Verdict unpoweredVerdict(const BoardModel& model, const MeasurementPoint& point, ReadingKind kind) {
    const std::u16string& text = model.textOf(point, kind);
    if (text.empty())
        return Verdict::NotMeasured;
    if (!parseKindReading(kind, text))
        return Verdict::NotAReading;
    const std::optional<Comparison> comparison = model.comparisonOf(point, kind);
    return comparison && !comparison->agrees ? Verdict::OutOfRange : Verdict::InRange;
}

} // namespace

HistoryKeeper::HistoryKeeper(Board& board, QString path, BenchIdentity identity, QObject* parent)
    : QObject(parent)
    , board_(board)
    , identity_(std::move(identity)) {
    // toWrite crosses threads through a queued connection, which needs the batch type registered
    // in order to copy it into the event.
    qRegisterMetaType<harnvik::HistoryBatch>();
    writer_ = new HistoryWriter(std::move(path));
    HistoryWriter* writer = writer_;
    writer->moveToThread(&writerThread_);
    // The writer is deleted on its own thread once the thread's loop has finished.
    connect(&writerThread_, &QThread::finished, writer, &QObject::deleteLater);
    connect(this, &HistoryKeeper::toWrite, writer, &HistoryWriter::write);
    connect(writer, &HistoryWriter::problem, this, &HistoryKeeper::problem);
    connect(writer, &HistoryWriter::written, this, &HistoryKeeper::written);
    writerThread_.setObjectName(QStringLiteral("history"));
    writerThread_.start(QThread::LowPriority);

    handOverTimer_.setSingleShot(true);
    handOverTimer_.setInterval(handOverMs);
    connect(&handOverTimer_, &QTimer::timeout, this, &HistoryKeeper::handOver);

    connect(&board_, &Board::readingChanged, this, [this](const MeasurementPoint& point, ReadingChange) {
        // readingChanged covers only the powered DC reading.
        noteReading(point, ReadingKind::DcVolts);
    });
    connect(&board_, &Board::unpoweredChanged, this, &HistoryKeeper::noteReading);
    connect(&board_, &Board::referenceChanged, this, [this] {
        visit_.reference = exactly(board_.model().reference());
        // Before the first reading there is no visit, so nothing is marked changed. noteReading
        // then builds the visit afresh from the model.
        visitChanged_ = !visit_.id.isEmpty();
    });
    connect(&board_, &Board::boardNoteChanged, this, [this] {
        visit_.note = exactly(board_.model().boardNote());
        visitChanged_ = !visit_.id.isEmpty();
    });
    connect(&board_, &Board::cleared, this, &HistoryKeeper::endVisit);
    connect(&board_, &Board::opening, this, &HistoryKeeper::endVisit);
}

HistoryKeeper::~HistoryKeeper() {
    // Sends whatever was gathered but not yet handed over.
    handOver();
    // Events posted before the thread's quit may be dropped with its loop: wait until the writer has
    // taken everything handed over.
    QMetaObject::invokeMethod(
        writer_, [] {}, Qt::BlockingQueuedConnection);
    writerThread_.quit();
    writerThread_.wait();
}

void HistoryKeeper::noteReading(const MeasurementPoint& point, ReadingKind kind) {
    const BoardModel& model = board_.model();
    const std::u16string& text = model.textOf(point, kind);
    const std::int64_t at = now();
    if (visit_.id.isEmpty()) {
        // Clearing a field before any reading does not start a visit. Within a visit, an empty
        // text is recorded like any other change.
        if (text.empty())
            return;
        visit_ = {QUuid::createUuid().toString(QUuid::WithoutBraces),
                  exactly(model.reference()),
                  latin1(boardModelName),
                  identity_.bench,
                  identity_.technician,
                  identity_.shop,
                  at,
                  at,
                  VisitOutcome::NotMarked,
                  exactly(model.boardNote())};
    }
    const PinEntry& entry = model.entry(point);
    const UnpoweredReading* unpowered = entry.unpowered(kind);
    const std::string_view source = unpowered != nullptr ? sourceInWords(*unpowered) : sourceInWords(entry);
    const std::int64_t taken = unpowered != nullptr ? unpowered->takenAtMs : entry.takenAtMs;
    HistoryReading reading;
    reading.visitId = visit_.id;
    reading.pin = latin1(point.field());
    reading.kind = kind;
    reading.text = exactly(text);
    reading.value = parseKindReading(kind, text);
    reading.verdict =
        kind == ReadingKind::DcVolts ? model.verdictOf(point) : unpoweredVerdict(model, point, kind);
    reading.source = fromUtf8(source);
    reading.practice = source == practiceMeterSource;
    // A reading with no recorded time takes the moment it was noticed.
    reading.takenMs = taken != 0 ? taken : at;
    reading.note = exactly(entry.note);
    // At most one reading per pin and kind waits for hand-over. Two changes within the same
    // interval keep only the later one.
    gathered_[{point.index(), kind}] = std::move(reading);
    visit_.changedMs = at;
    visitChanged_ = true;
    // Not restarted by later changes: the first change after a hand-over sets the deadline, so
    // nothing waits longer than handOverMs.
    if (!handOverTimer_.isActive())
        handOverTimer_.start();
}

void HistoryKeeper::handOver() {
    handOverTimer_.stop();
    if (!visitChanged_ && gathered_.empty())
        return;
    HistoryBatch batch;
    // The visit is sent with every batch while one is under way, since each reading also moves its
    // changedMs.
    if (!visit_.id.isEmpty())
        batch.visits.push_back(visit_);
    for (auto& [key, reading] : gathered_)
        batch.readings.push_back(std::move(reading));
    gathered_.clear();
    visitChanged_ = false;
    emit toWrite(batch);
}

// The new identity is kept for later visits. The visit under way takes it too and is handed over
// at once.
void HistoryKeeper::setIdentity(BenchIdentity identity) {
    identity_ = std::move(identity);
    if (visit_.id.isEmpty())
        return;
    visit_.bench = identity_.bench;
    visit_.technician = identity_.technician;
    visit_.shop = identity_.shop;
    visitChanged_ = true;
    handOver();
}

void HistoryKeeper::endVisit() {
    // Hands over first, so the ended visit's last changes go out under its id. The next reading
    // starts a new visit.
    handOver();
    visit_ = {};
}

} // namespace harnvik
