#pragma once

#include "guide/known_good.h"
#include "guide/measurement_table.h"
#include "guide/reading_check.h"
#include "guide/reading_kind.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace harnvik {

// A reading taken with the board unpowered (diode or resistance), kept like the field's reading. It
// has no verdict of its own: only a comparison with known-good boards judges it.
struct UnpoweredReading {
    std::u16string text;      // exactly as typed or captured, held to the reading's limit
    std::string meter;        // the meter's model; empty for a typed reading
    std::int64_t takenAtMs{}; // when the text last changed; 0: unknown

    friend bool operator==(const UnpoweredReading&, const UnpoweredReading&) = default;
};

// Everything kept of one pin: the field's DC reading (the only one with a verdict), the unpowered
// readings and the note.
struct PinEntry {
    std::u16string reading;   // exactly as typed or captured, held to the reading's limit
    std::string meter;        // the meter's model as sigrok-cli named it; empty for a typed reading
    std::int64_t takenAtMs{}; // when the text last changed, milliseconds since the epoch; 0: unknown
    std::u16string note;      // one line, held to the note's limit
    UnpoweredReading diode;
    UnpoweredReading resistance;

    // The unpowered reading of the kind; null for DC volts, which is the field's reading.
    const UnpoweredReading* unpowered(ReadingKind kind) const;
    UnpoweredReading* unpowered(ReadingKind kind);
};

// A note as kept: printable, on one line. Every line break (CR, LF, their pair, and the other Unicode
// line and paragraph ends) and every other control character (a tab, an escape, C1) becomes one
// blank, then the text is held to the note's limit, cut between characters.
std::u16string noteAsKept(std::u16string_view text);

// The whole board in one piece, as a report or a recovery file keeps it: every pin's reading with its
// source and time, its note and its unpowered readings with theirs, the reference, the board's note
// and the known-good boards compared with. Indexed by MeasurementPoint::index().
struct BoardSnapshot {
    static constexpr std::size_t pins = measurementPoints.size();

    std::u16string reference;
    std::u16string boardNote;
    std::array<std::u16string, pins> readings{};
    std::array<std::string, pins> meters{};     // empty: typed
    std::array<std::int64_t, pins> takenAtMs{}; // 0: unknown
    std::array<std::u16string, pins> notes{};
    std::array<std::u16string, pins> diodes{};
    std::array<std::string, pins> diodeMeters{}; // empty: typed
    std::array<std::int64_t, pins> diodeTakenAtMs{};
    std::array<std::u16string, pins> resistances{};
    std::array<std::string, pins> resistanceMeters{}; // empty: typed
    std::array<std::int64_t, pins> resistanceTakenAtMs{};
    // The known-good boards and their files; none leaves those compared with as they are when the
    // snapshot is taken back.
    std::vector<KnownGoodBoard> knownGoodBoards;
    std::vector<std::u16string> knownGoodFiles;

    bool operator==(const BoardSnapshot&) const = default;
};

// What taking a snapshot back changed, so that whoever signals the changes signals only those.
struct SnapshotChanges {
    std::array<bool, measurementPoints.size()> readings{};
    std::array<bool, measurementPoints.size()> notes{};
    std::array<bool, measurementPoints.size()> diodes{};
    std::array<bool, measurementPoints.size()> resistances{};
    bool reference = false;
    bool boardNote = false;
    bool knownGood = false;
};

// The board being measured: each pin's entry, the board's reference, the texts of the last report
// saved or opened in this run, and the selected pin. Every text is held to the limits of
// guide/limits.h; a longer one is cut between characters.
class BoardModel {
public:
    const PinEntry& entry(const MeasurementPoint& point) const { return pins_[point.index()]; }
    const std::u16string& reading(const MeasurementPoint& point) const { return entry(point).reading; }
    const std::string& meterOf(const MeasurementPoint& point) const { return entry(point).meter; }
    Verdict verdictOf(const MeasurementPoint& point) const;

    // Each returns whether anything changed.
    // A text typed or edited in the pin's field: the reading becomes a typed one.
    bool setTyped(const MeasurementPoint& point, std::u16string text, std::int64_t atMs);
    // The field's text changed without a keystroke (undo, a program's own edit): the source stays.
    bool followText(const MeasurementPoint& point, std::u16string text, std::int64_t atMs);
    // A reading from a meter; a meter that names itself at length is named shortened, with "…".
    bool setCaptured(const MeasurementPoint& point, std::u16string text, std::string meterModel,
                     std::int64_t atMs);
    // Put back as kept by a report or a recovery file: an empty text has no source. takenAtMs is the
    // time kept with it, 0 when none was kept.
    bool restore(const MeasurementPoint& point, std::u16string text, std::string meterModel,
                 std::int64_t takenAtMs);

    // The whole board as kept, and the board put back from one in one step, every text held to its
    // limit as restore() holds it. The selection and the texts last saved stay as they are.
    BoardSnapshot snapshot() const;
    SnapshotChanges restore(const BoardSnapshot& snapshot);

    // The unpowered readings, as the field's: typed, captured (a new time even for the same text) or
    // put back as kept (an empty text has no source and no time). DC volts are the field's alone:
    // these refuse that kind and change nothing.
    bool setUnpoweredTyped(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                           std::int64_t atMs);
    bool setUnpoweredCaptured(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                              std::string meterModel, std::int64_t atMs);
    bool restoreUnpowered(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                          std::string meterModel, std::int64_t takenAtMs);

    // The known-good boards compared with, and their files as chosen (to remember and show them).
    const KnownGoodSet& knownGood() const { return knownGood_; }
    const std::vector<std::u16string>& knownGoodFiles() const { return knownGoodFiles_; }
    void setKnownGood(KnownGoodSet set, std::vector<std::u16string> files);
    // The pin's reading of the kind against the known-good boards; nothing when there is no reading
    // of the kind that reads as one, or no known-good value for it.
    std::optional<Comparison> comparisonOf(const MeasurementPoint& point, ReadingKind kind) const;
    // The text of the pin's reading of the kind: the field's for DC volts.
    const std::u16string& textOf(const MeasurementPoint& point, ReadingKind kind) const;

    // A pin's note and the board's note, kept by noteAsKept; typed, opened or restored alike.
    bool setNote(const MeasurementPoint& point, std::u16string_view note);
    const std::u16string& boardNote() const { return boardNote_; }
    bool setBoardNote(std::u16string_view note);

    const std::u16string& reference() const { return reference_; }
    bool setReference(std::u16string reference);

    const MeasurementPoint* selected() const { return selected_; }
    // Whether it was another pin than the one selected.
    bool select(const MeasurementPoint* point);

    // The pins after `from` in tab order, wrapping round to `from` itself last; from the first pin
    // when nothing is selected. Null when no pin matches.
    const MeasurementPoint*
    nextOutOfRange(const MeasurementPoint* from) const; // red: out of range or not a reading
    const MeasurementPoint* nextNotMeasured(const MeasurementPoint* from) const;
    // Where to carry on: the first pin in tab order not measured, or null when every pin is.
    const MeasurementPoint* firstNotMeasured() const;

    // The texts and notes as a report has just been saved or opened.
    void markSaved();
    // How many pins hold another text than the last report saved or opened (than empty, if none).
    int unsavedCount() const;
    // Whether a pin's note or the board's note differs from the last report saved or opened.
    bool notesUnsaved() const;
    // Whether a pin's diode or resistance text differs from the last report saved or opened.
    bool unpoweredUnsaved() const;
    // How many diode and resistance texts differ so, each kind of a pin counted on its own.
    int unpoweredUnsavedCount() const;
    int filledCount() const;

    // For the next board: no reading, no note, no reference, nothing saved. The selection stays.
    void clear();

private:
    std::array<PinEntry, measurementPoints.size()> pins_{};
    std::array<std::u16string, measurementPoints.size()> saved_{};
    std::array<std::u16string, measurementPoints.size()> savedNotes_{};
    std::array<std::array<std::u16string, 2>, measurementPoints.size()> savedUnpowered_{};
    std::u16string reference_;
    std::u16string boardNote_;
    std::u16string savedBoardNote_;
    const MeasurementPoint* selected_ = nullptr;
    KnownGoodSet knownGood_;
    std::vector<std::u16string> knownGoodFiles_;
};

inline constexpr std::string_view typedSource = "typed";
// The source of a reading captured from the practice meter, which measured nothing.
inline constexpr std::string_view practiceMeterSource = "practice meter";

// The one way a reading's source is said: "typed" for a typed reading, the meter's model for a
// captured one (practiceMeterSource for the practice meter's), nothing for a blank text. Of a pin's
// entry, the field's reading.
std::string_view sourceInWords(const PinEntry& entry);
std::string_view sourceInWords(const UnpoweredReading& reading);

} // namespace harnvik
