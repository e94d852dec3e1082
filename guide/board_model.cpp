/*
 * Keeps what is measured on one board: each pin's field reading, its unpowered diode and
 * resistance readings and its note, plus the reference and the board's note, each text held to its
 * limit from guide/limits.h. Every setter reports whether anything changed. For the field reading,
 * followText is the shared step that stores the text and its time, while setTyped, setCaptured and
 * restore set the meter source around it. markSaved copies the current texts into the saved_
 * arrays that the unsaved counts compare with. snapshot and restore(BoardSnapshot) copy the whole
 * board out and put it back through the single-pin setters.
 */
#include "guide/board_model.h"

#include "guide/limits.h"

#include <algorithm>
#include <utility>

namespace harnvik {

namespace {

// The UTF-16 lead (high) surrogate range: such a unit only forms a character together with the
// trail unit after it.
bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Cuts to `longest` code units, then drops a lone lead surrogate left at the end, so the result
// may be one unit shorter. Example: "ab😀" is a, b, D83D, DE00; with longest 3 the cut leaves a, b,
// D83D, and dropping D83D gives "ab".
std::u16string heldTo(std::u16string text, std::size_t longest) {
    if (text.size() > longest) {
        text.resize(longest);
        if (isLeadSurrogate(text.back()))
            text.pop_back(); // half of an astral character
    }
    return text;
}

// A name that utf8PrefixWithin finds fits within longestMeterName is kept whole. A longer one is
// cut to what fits within one less, and U+2026 is appended as its three UTF-8 bytes.
std::string meterNameHeld(std::string meterModel) {
    if (utf8PrefixWithin(meterModel, longestMeterName) < meterModel.size())
        meterModel = meterModel.substr(0, utf8PrefixWithin(meterModel, longestMeterName - 1)) +
                     "\xE2\x80\xA6"; // U+2026
    return meterModel;
}

// LF, CR, VT, FF, NEL (U+0085), LINE SEPARATOR and PARAGRAPH SEPARATOR.
bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' || unit == 0x85 ||
           unit == 0x2028 || unit == 0x2029;
}

// C0, DEL and C1: no font draws them, and a printed report shows each as a box.
bool isControl(char16_t unit) {
    // Overlaps isLineBreak for LF, CR, VT, FF and NEL; either test alone turns such a unit into a
    // blank.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// A blank text has no source, whatever meter is stored with it; otherwise the meter's name, or
// typedSource when none is stored.
std::string_view sourceOf(std::u16string_view text, std::string_view meter) {
    if (text.empty())
        return {};
    return meter.empty() ? typedSource : meter;
}

// Starts one past `from`; a null `from` starts at count - 1, so the first step lands on index 0.
// The last of the count steps lands on `from` itself. Example: 5 points, from index 2, visits 3,
// 4, 0, 1, 2.
template <typename Matches> const MeasurementPoint* nextAfter(const MeasurementPoint* from, Matches matches) {
    const std::size_t count = measurementPoints.size();
    const std::size_t start = from == nullptr ? count - 1 : from->index();
    for (std::size_t step = 1; step <= count; ++step) {
        const MeasurementPoint& point = measurementPoints[(start + step) % count];
        if (matches(point))
            return &point;
    }
    return nullptr;
}

} // namespace

// Scanning stops once one unit past longestNote is collected, so heldTo still sees the overflow
// and can drop a split surrogate. A CR directly before an LF is skipped, and the LF becomes the
// one blank: "a\r\nb" gives "a b".
std::u16string noteAsKept(std::u16string_view text) {
    std::u16string note;
    note.reserve(std::min(text.size(), longestNote + 1));
    for (std::size_t at = 0; at < text.size() && note.size() <= longestNote; ++at) {
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            continue; // CR LF is one break
        note += isLineBreak(text[at]) || isControl(text[at]) ? u' ' : text[at];
    }
    return heldTo(std::move(note), longestNote);
}

// DcVolts has no unpowered entry and gives null; so does any value outside the listed kinds.
const UnpoweredReading* PinEntry::unpowered(ReadingKind kind) const {
    switch (kind) {
    case ReadingKind::Diode:
        return &diode;
    case ReadingKind::Resistance:
        return &resistance;
    case ReadingKind::DcVolts:
        break;
    }
    return nullptr;
}

// Reuses the const overload; the const_cast is sound because this overload only runs on a
// non-const PinEntry.
UnpoweredReading* PinEntry::unpowered(ReadingKind kind) {
    return const_cast<UnpoweredReading*>(std::as_const(*this).unpowered(kind));
}

// A captured reading typed over with the same text still counts as a change, since its source
// becomes typed. Its time moves only when the text itself changes.
bool BoardModel::setUnpoweredTyped(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                                   std::int64_t atMs) {
    UnpoweredReading* reading = pins_[point.index()].unpowered(kind);
    if (reading == nullptr)
        return false;
    text = heldTo(std::move(text), longestReading);
    const bool sourceChanged = !reading->meter.empty();
    reading->meter.clear();
    if (text == reading->text)
        return sourceChanged;
    reading->text = std::move(text);
    reading->takenAtMs = atMs;
    return true;
}

// Always reports a change: the meter and time are replaced even when the text is the same.
bool BoardModel::setUnpoweredCaptured(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                                      std::string meterModel, std::int64_t atMs) {
    UnpoweredReading* reading = pins_[point.index()].unpowered(kind);
    if (reading == nullptr)
        return false;
    reading->text = heldTo(std::move(text), longestReading);
    reading->meter = meterNameHeld(std::move(meterModel));
    reading->takenAtMs = atMs; // the same value captured again is still a new measurement
    return true;
}

// An empty text keeps no meter and a time of 0. The whole entry is compared, so a differing meter
// or time alone counts as a change.
bool BoardModel::restoreUnpowered(const MeasurementPoint& point, ReadingKind kind, std::u16string text,
                                  std::string meterModel, std::int64_t takenAtMs) {
    UnpoweredReading* reading = pins_[point.index()].unpowered(kind);
    if (reading == nullptr)
        return false;
    UnpoweredReading kept{heldTo(std::move(text), longestReading), {}, 0};
    if (!kept.text.empty()) {
        kept.meter = meterNameHeld(std::move(meterModel));
        kept.takenAtMs = takenAtMs;
    }
    if (kept == *reading)
        return false;
    *reading = std::move(kept);
    return true;
}

Verdict BoardModel::verdictOf(const MeasurementPoint& point) const {
    return harnvik::verdictOf(point, reading(point));
}

// followText is the left operand of ||, so it always runs; putting sourceChanged first would skip
// storing the text whenever the meter was cleared.
bool BoardModel::setTyped(const MeasurementPoint& point, std::u16string text, std::int64_t atMs) {
    PinEntry& pin = pins_[point.index()];
    const bool sourceChanged = !pin.meter.empty();
    pin.meter.clear();
    return followText(point, std::move(text), atMs) || sourceChanged;
}

// An unchanged text keeps its old time; only a different held text stamps atMs.
bool BoardModel::followText(const MeasurementPoint& point, std::u16string text, std::int64_t atMs) {
    PinEntry& pin = pins_[point.index()];
    text = heldTo(std::move(text), longestReading);
    if (text == pin.reading)
        return false;
    pin.reading = std::move(text);
    pin.takenAtMs = atMs;
    return true;
}

// The meter is set before followText, and the time is forced afterwards because followText leaves
// it alone for an unchanged text.
bool BoardModel::setCaptured(const MeasurementPoint& point, std::u16string text, std::string meterModel,
                             std::int64_t atMs) {
    PinEntry& pin = pins_[point.index()];
    pin.meter = meterNameHeld(std::move(meterModel));
    followText(point, std::move(text), atMs);
    pin.takenAtMs = atMs; // the same value captured again is still a new measurement
    return true;
}

// The meter is dropped for an empty text, and the emptiness check after followText looks at the
// held text. That keeps a blank reading at time 0 with no source, as restoreUnpowered does.
bool BoardModel::restore(const MeasurementPoint& point, std::u16string text, std::string meterModel,
                         std::int64_t takenAtMs) {
    PinEntry& pin = pins_[point.index()];
    meterModel = text.empty() ? std::string() : meterNameHeld(std::move(meterModel));
    const bool sourceChanged = meterModel != pin.meter;
    pin.meter = std::move(meterModel);
    const bool textChanged = followText(point, std::move(text), takenAtMs);
    if (pin.reading.empty())
        takenAtMs = 0;
    const bool timeChanged = pin.takenAtMs != takenAtMs;
    pin.takenAtMs = takenAtMs;
    return textChanged || sourceChanged || timeChanged;
}

bool BoardModel::setNote(const MeasurementPoint& point, std::u16string_view note) {
    std::u16string kept = noteAsKept(note);
    PinEntry& pin = pins_[point.index()];
    if (kept == pin.note)
        return false;
    pin.note = std::move(kept);
    return true;
}

bool BoardModel::setBoardNote(std::u16string_view note) {
    std::u16string kept = noteAsKept(note);
    if (kept == boardNote_)
        return false;
    boardNote_ = std::move(kept);
    return true;
}

// Walks tab order with the verdict recomputed for each pin; nothing is cached.
const MeasurementPoint* BoardModel::nextOutOfRange(const MeasurementPoint* from) const {
    return nextAfter(from, [this](const MeasurementPoint& point) {
        return statusOf(verdictOf(point)) == ReadingStatus::OutOfRange;
    });
}

const MeasurementPoint* BoardModel::nextNotMeasured(const MeasurementPoint* from) const {
    return nextAfter(from, [this](const MeasurementPoint& point) { return reading(point).empty(); });
}

const MeasurementPoint* BoardModel::firstNotMeasured() const {
    return nextNotMeasured(nullptr);
}

bool BoardModel::setReference(std::u16string reference) {
    reference = heldTo(std::move(reference), longestReference);
    if (reference == reference_)
        return false;
    reference_ = std::move(reference);
    return true;
}

// Null is allowed and clears the selection.
bool BoardModel::select(const MeasurementPoint* point) {
    if (point == selected_)
        return false;
    selected_ = point;
    return true;
}

// Only texts are recorded, not meters or times, so recapturing the same value does not make a pin
// unsaved. savedUnpowered_ holds diode first, then resistance, as the unsaved checks read it.
void BoardModel::markSaved() {
    for (const MeasurementPoint& point : measurementPoints) {
        saved_[point.index()] = reading(point);
        savedNotes_[point.index()] = entry(point).note;
        savedUnpowered_[point.index()] = {entry(point).diode.text, entry(point).resistance.text};
    }
    savedBoardNote_ = boardNote_;
}

bool BoardModel::notesUnsaved() const {
    return boardNote_ != savedBoardNote_ ||
           std::ranges::any_of(measurementPoints, [this](const MeasurementPoint& point) {
               return entry(point).note != savedNotes_[point.index()];
           });
}

bool BoardModel::unpoweredUnsaved() const {
    return std::ranges::any_of(measurementPoints, [this](const MeasurementPoint& point) {
        const std::array<std::u16string, 2>& saved = savedUnpowered_[point.index()];
        return entry(point).diode.text != saved[0] || entry(point).resistance.text != saved[1];
    });
}

// A pin whose diode and resistance texts both differ counts 2.
int BoardModel::unpoweredUnsavedCount() const {
    int count = 0;
    for (const MeasurementPoint& point : measurementPoints) {
        const std::array<std::u16string, 2>& saved = savedUnpowered_[point.index()];
        count += (entry(point).diode.text != saved[0] ? 1 : 0) +
                 (entry(point).resistance.text != saved[1] ? 1 : 0);
    }
    return count;
}

// Only the field readings count here; notes and unpowered texts have their own checks.
int BoardModel::unsavedCount() const {
    return static_cast<int>(std::ranges::count_if(measurementPoints, [this](const MeasurementPoint& point) {
        return reading(point) != saved_[point.index()];
    }));
}

// Counts non-empty field readings only.
int BoardModel::filledCount() const {
    return static_cast<int>(
        std::ranges::count_if(pins_, [](const PinEntry& pin) { return !pin.reading.empty(); }));
}

// The selection, the known-good set and its files are left as they are.
void BoardModel::clear() {
    pins_.fill({});
    saved_.fill({});
    savedNotes_.fill({});
    savedUnpowered_.fill({});
    reference_.clear();
    boardNote_.clear();
    savedBoardNote_.clear();
}

BoardSnapshot BoardModel::snapshot() const {
    BoardSnapshot snapshot;
    snapshot.reference = reference_;
    snapshot.boardNote = boardNote_;
    for (const MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        const PinEntry& pin = pins_[i];
        snapshot.readings[i] = pin.reading;
        snapshot.meters[i] = pin.meter;
        snapshot.takenAtMs[i] = pin.takenAtMs;
        snapshot.notes[i] = pin.note;
        snapshot.diodes[i] = pin.diode.text;
        snapshot.diodeMeters[i] = pin.diode.meter;
        snapshot.diodeTakenAtMs[i] = pin.diode.takenAtMs;
        snapshot.resistances[i] = pin.resistance.text;
        snapshot.resistanceMeters[i] = pin.resistance.meter;
        snapshot.resistanceTakenAtMs[i] = pin.resistance.takenAtMs;
    }
    snapshot.knownGoodBoards = knownGood_.boards();
    snapshot.knownGoodFiles = knownGoodFiles_;
    return snapshot;
}

// Each pin goes through the single-pin setters, so texts are held as they are when typed or
// opened. The known-good set is replaced only when the snapshot holds boards or files, and any
// replacement is reported as changed, even an identical one.
SnapshotChanges BoardModel::restore(const BoardSnapshot& snapshot) {
    SnapshotChanges changes;
    for (const MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        changes.readings[i] = restore(point, snapshot.readings[i], snapshot.meters[i], snapshot.takenAtMs[i]);
        changes.notes[i] = setNote(point, snapshot.notes[i]);
        changes.diodes[i] = restoreUnpowered(point, ReadingKind::Diode, snapshot.diodes[i],
                                             snapshot.diodeMeters[i], snapshot.diodeTakenAtMs[i]);
        changes.resistances[i] =
            restoreUnpowered(point, ReadingKind::Resistance, snapshot.resistances[i],
                             snapshot.resistanceMeters[i], snapshot.resistanceTakenAtMs[i]);
    }
    changes.reference = setReference(snapshot.reference);
    changes.boardNote = setBoardNote(snapshot.boardNote);
    changes.knownGood = !snapshot.knownGoodBoards.empty() || !snapshot.knownGoodFiles.empty();
    if (changes.knownGood)
        setKnownGood(KnownGoodSet(snapshot.knownGoodBoards), snapshot.knownGoodFiles);
    return changes;
}

void BoardModel::setKnownGood(KnownGoodSet set, std::vector<std::u16string> files) {
    knownGood_ = std::move(set);
    knownGoodFiles_ = std::move(files);
}

// Both branches return a reference into pins_, valid as long as this model.
const std::u16string& BoardModel::textOf(const MeasurementPoint& point, ReadingKind kind) const {
    const UnpoweredReading* unpowered = entry(point).unpowered(kind);
    return unpowered == nullptr ? entry(point).reading : unpowered->text;
}

// Compared with the known-good median. A text that parseKindReading cannot read gives nothing, as
// does a missing known-good value.
std::optional<Comparison> BoardModel::comparisonOf(const MeasurementPoint& point, ReadingKind kind) const {
    const std::optional<KnownGoodValue>& known = knownGood_.value(point, kind);
    if (!known)
        return std::nullopt;
    const std::optional<KindValue> reading = parseKindReading(kind, textOf(point, kind));
    if (!reading)
        return std::nullopt;
    return compare(kind, *reading, known->median);
}

// Only the field reading's source; the unpowered readings use the other overload.
std::string_view sourceInWords(const PinEntry& entry) {
    return sourceOf(entry.reading, entry.meter);
}

std::string_view sourceInWords(const UnpoweredReading& reading) {
    return sourceOf(reading.text, reading.meter);
}

} // namespace harnvik
