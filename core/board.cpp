/*
 * Each change to the board goes to BoardModel first, and the matching signal is emitted only after
 * that, so a listener always reads the board as already changed. Most methods emit only when the
 * model's call returns true. type, capture, setKnownGood, markSaved and clear emit every time.
 * Readings set here are stamped with the wall clock, while restored ones keep the time passed in.
 * open emits opening, then the signals of the whole restore, then saved.
 */
#include "core/board.h"

#include <QDateTime>

namespace harnvik {

namespace {

// Milliseconds since the epoch from the wall clock. These are the times stamped on typed,
// followed, captured and unpowered readings.
std::int64_t now() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void Board::type(const MeasurementPoint& point, const QString& text) {
    model_.setTyped(point, text.toStdU16String(), now());
    emit readingChanged(point, ReadingChange::Typed); // every keystroke, whether it changed the text or not
}

void Board::follow(const MeasurementPoint& point, const QString& text) {
    // Emits only when followText returns true. Text that the model turns down leaves listeners
    // untold.
    if (model_.followText(point, text.toStdU16String(), now()))
        emit readingChanged(point, ReadingChange::Followed);
}

void Board::capture(const MeasurementPoint& point, const QString& reading, const QString& meterModel) {
    // Always emits, so a meter reading that equals the text already held still reaches the window
    // as a Captured edit.
    model_.setCaptured(point, reading.toStdU16String(), meterModel.toStdString(), now());
    emit readingChanged(point, ReadingChange::Captured);
}

void Board::restore(const MeasurementPoint& point, const QString& reading, const std::string& meterModel,
                    std::int64_t takenAtMs) {
    if (model_.restore(point, reading.toStdU16String(), meterModel, takenAtMs))
        emit readingChanged(point, ReadingChange::Restored);
}

void Board::restore(const BoardSnapshot& snapshot) {
    // The model takes the whole snapshot before any signal goes out. A listener called for one pin
    // therefore already sees every other pin restored. Signals come in the order of
    // measurementPoints, each pin's reading first, then its note, diode and resistance.
    const SnapshotChanges changes = model_.restore(snapshot);
    for (const MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        if (changes.readings[i])
            emit readingChanged(point, ReadingChange::Restored);
        if (changes.notes[i])
            emit noteChanged(point);
        if (changes.diodes[i])
            emit unpoweredChanged(point, ReadingKind::Diode);
        if (changes.resistances[i])
            emit unpoweredChanged(point, ReadingKind::Resistance);
    }
    // Board-wide signals come after all per-pin ones, at most one of each.
    if (changes.knownGood)
        emit knownGoodChanged();
    if (changes.reference)
        emit referenceChanged();
    if (changes.boardNote)
        emit boardNoteChanged();
}

void Board::open(const BoardSnapshot& snapshot) {
    // Emitted before the snapshot goes in, so listeners still see the old board. markSaved runs
    // last, so the saved state is the opened board's, with its restore signals already delivered.
    emit opening();
    restore(snapshot);
    markSaved();
}

void Board::typeUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& text) {
    if (model_.setUnpoweredTyped(point, kind, text.toStdU16String(), now()))
        emit unpoweredChanged(point, kind);
}

void Board::captureUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& reading,
                             const QString& meterModel) {
    if (model_.setUnpoweredCaptured(point, kind, reading.toStdU16String(), meterModel.toStdString(), now()))
        emit unpoweredChanged(point, kind);
}

void Board::restoreUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& text,
                             const std::string& meterModel, std::int64_t takenAtMs) {
    if (model_.restoreUnpowered(point, kind, text.toStdU16String(), meterModel, takenAtMs))
        emit unpoweredChanged(point, kind);
}

void Board::setKnownGood(KnownGoodSet set, std::vector<std::u16string> files) {
    model_.setKnownGood(std::move(set), std::move(files));
    emit knownGoodChanged();
}

void Board::setNote(const MeasurementPoint& point, const QString& note) {
    if (model_.setNote(point, note.toStdU16String()))
        emit noteChanged(point);
}

void Board::setBoardNote(const QString& note) {
    if (model_.setBoardNote(note.toStdU16String()))
        emit boardNoteChanged();
}

void Board::setReference(std::u16string reference) {
    if (model_.setReference(std::move(reference)))
        emit referenceChanged();
}

void Board::select(const MeasurementPoint* point) {
    // A null point is passed on as it is. The signal goes out only when the model's select returns
    // true.
    if (model_.select(point))
        emit selectionChanged(point);
}

void Board::markSaved() {
    model_.markSaved();
    emit saved();
}

void Board::clear() {
    model_.clear();
    emit cleared();
}

} // namespace harnvik

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board.cpp"
