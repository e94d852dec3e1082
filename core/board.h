#pragma once

#include "guide/board_model.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace harnvik {

// How a pin's reading came to change, so that the window knows what to do with its field.
enum class ReadingChange : std::uint8_t {
    Typed,    // a keystroke in the field: the field holds it already
    Followed, // the field's text changed otherwise (undo, a program's edit): the field holds it already
    Captured, // from a meter: the field takes it as an edit, undoable
    Restored, // from a report or a recovery file: the field takes it as its text
};

// The board being measured, with signals: what the window's fields, the meter, the report and the
// recovery file all read and write. Its data and rules are BoardModel's; this only tells who listens.
class Board : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const BoardModel& model() const { return model_; }

    void type(const MeasurementPoint& point, const QString& text);
    void follow(const MeasurementPoint& point, const QString& text);
    void capture(const MeasurementPoint& point, const QString& reading, const QString& meterModel);
    // takenAtMs: the reading's time as kept, 0 when none was kept.
    void restore(const MeasurementPoint& point, const QString& reading, const std::string& meterModel,
                 std::int64_t takenAtMs = 0);
    // A whole board put back as a report or a recovery file kept it, in one step; each change is
    // signalled once the board holds all of it. See BoardModel::restore.
    void restore(const BoardSnapshot& snapshot);
    // A report's board opened in this one's place: another board from here on, as saved.
    void open(const BoardSnapshot& snapshot);
    // The unpowered readings (diode, resistance) of a pin: typed in the table, captured from a meter in
    // that mode, or put back from a report or a recovery file.
    void typeUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& text);
    void captureUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& reading,
                          const QString& meterModel);
    void restoreUnpowered(const MeasurementPoint& point, ReadingKind kind, const QString& text,
                          const std::string& meterModel, std::int64_t takenAtMs = 0);
    // The known-good boards to compare with, and their files as chosen.
    void setKnownGood(KnownGoodSet set, std::vector<std::u16string> files);
    void setNote(const MeasurementPoint& point, const QString& note);
    void setBoardNote(const QString& note);
    void setReference(std::u16string reference);
    void select(const MeasurementPoint* point);
    // The readings as a report has just been saved or opened.
    void markSaved();
    // For the next board: every reading and the reference forgotten, nothing saved.
    void clear();

signals:
    void readingChanged(const harnvik::MeasurementPoint& point, harnvik::ReadingChange change);
    // Another pin than before, never the same one named again.
    void selectionChanged(const harnvik::MeasurementPoint* point);
    void referenceChanged();
    void noteChanged(const harnvik::MeasurementPoint& point);
    void unpoweredChanged(const harnvik::MeasurementPoint& point, harnvik::ReadingKind kind);
    void knownGoodChanged();
    void boardNoteChanged();
    void saved();
    // Just before an opened report's board takes this one's place.
    void opening();
    void cleared();

private:
    BoardModel model_;
};

} // namespace harnvik
