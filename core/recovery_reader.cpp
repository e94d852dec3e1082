/*
 * Reads a recovery file back into a Recovery, all or nothing. readRecoveryFile takes the bytes of
 * a regular file within the size limit. readRecoveryJson refuses bytes that are too many, or that
 * hold too many values, before parsing; it then checks the format and version and hands the top
 * object to that version's reader. Each reader runs the shared steps in order: change time and
 * reference, from version 2 the board note and close, the fields with the version's extras, and in
 * version 3 the known-good set. Every step returns its problem in words, empty when all is well,
 * and any problem discards whatever was filled in so far.
 */
#include "core/recovery_file.h"

#include "core/isolated.h"
#include "core/recovery_keys.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "guide/measurement_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace harnvik {

namespace {

// For problems that need nothing filled in: the fixed words as Latin-1 text.
QString problemOf(const char* words) {
    return latin1(words);
}

// The kind's words and whose are joined without a space, so whose carries its own leading space,
// as " of the board" and " of field IC503_7" do.
QString overLimit(HeldText kind, const QString& whose) {
    const TextLimit& limit = limitOf(kind);
    return QStringLiteral("the %1%2 is longer than %3 characters")
        .arg(latin1(limit.inWords), whose)
        .arg(limit.longest);
}

// Counts UTF-16 code units, as QString::size does, against the kind's longest.
bool isOver(const QString& text, HeldText kind) {
    return static_cast<std::size_t>(text.size()) > limitOf(kind).longest;
}

// A key left out passes; one that is present must be a string, so a null or a number is refused.
bool isOptionalString(const QJsonValue& value) {
    return value.isUndefined() || value.isString();
}

// A reading's time as written: ISO 8601, after the epoch and within the years written in four
// digits; nothing otherwise.
std::optional<std::int64_t> timeOf(const QJsonValue& value) {
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!value.isString() || !time.isValid())
        return std::nullopt;
    // A time at the epoch itself gives 0 and is refused like one before it, so 0 stays free to
    // mean unknown in the recovered structs.
    const std::int64_t ms = time.toMSecsSinceEpoch();
    if (ms <= 0 || ms > latestRecoveredTimeMs)
        return std::nullopt;
    return ms;
}

// A diode or resistance reading of a version 3 field: a text that is not empty, with its meter and
// time as the field's own. The problem in words, or empty.
QString readUnpowered(const QJsonValue& value, const QString& whose, RecoveredUnpowered& reading) {
    // whose already starts with a space and names the reading, so "the" is joined to it directly:
    // " diode reading of field IC503_1" with "'s meter" gives "the diode reading of field
    // IC503_1's meter is longer than ...".
    const auto over = [&whose](HeldText kind, const char* what) {
        return QStringLiteral("the%1%2 is longer than %3 characters")
            .arg(whose, latin1(what))
            .arg(limitOf(kind).longest);
    };
    // Absent means no such reading, and the struct keeps its empty text.
    if (value.isUndefined())
        return {};
    const QJsonObject entry = value.toObject();
    const QJsonValue text = entry.value(QStringLiteral("text"));
    const QJsonValue meter = entry.value(QStringLiteral("meter"));
    // An empty text is refused because the writer leaves an empty unpowered reading out rather
    // than writing it. For a value that is no object, toObject is empty, so the text test fails as
    // well.
    if (!value.isObject() || !text.isString() || text.toString().isEmpty() || !isOptionalString(meter))
        return QStringLiteral("the%1 is not a text with its meter").arg(whose);
    if (isOver(text.toString(), HeldText::Reading))
        return over(HeldText::Reading, "");
    if (isOver(meter.toString(), HeldText::MeterName))
        return over(HeldText::MeterName, "'s meter");
    // This is set before the time is read, so a bad time leaves it filled in; the caller then
    // refuses the whole file, so it is not used.
    reading = {text.toString(), meter.toString(), 0};
    if (const QJsonValue time = entry.value(QStringLiteral("time")); !time.isUndefined()) {
        const std::optional<std::int64_t> taken = timeOf(time);
        if (!taken)
            return QStringLiteral("the time%1 is not a valid time").arg(whose);
        reading.takenAtMs = *taken;
    }
    return {};
}

// A missing or non-string value fails, just as an overlong one does.
bool isTextWithin(const QJsonValue& value, std::size_t longest) {
    return value.isString() && static_cast<std::size_t>(value.toString().size()) <= longest;
}

// One known-good board: its names, its time, and per pin the exact value of each kind.
std::optional<KnownGoodBoard> knownGoodBoardOf(const QJsonValue& value) {
    // Any fault gives no board and no words; knownGoodOf passes that on, and readVersion3 gives
    // one problem for the whole set.
    const QJsonObject entry = value.toObject();
    const QJsonValue reference = entry.value(QStringLiteral("reference"));
    const QJsonValue fileName = entry.value(QStringLiteral("fileName"));
    const QJsonValue pins = entry.value(QStringLiteral("pins"));
    if (!value.isObject() || !isTextWithin(reference, longestReference) ||
        !isTextWithin(fileName, longestKnownGoodPath) || !pins.isArray())
        return std::nullopt;
    KnownGoodBoard board;
    board.reference = reference.toString().toStdU16String();
    board.fileName = fileName.toString().toStdU16String();
    if (const QJsonValue savedAt = entry.value(QStringLiteral("savedAt")); !savedAt.isUndefined()) {
        const std::optional<std::int64_t> at = timeOf(savedAt);
        if (!at)
            return std::nullopt;
        board.savedAtMs = *at;
    }
    // One flag per guide point, by the point's index, so a pin named twice refuses the board.
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& pinValue : pins.toArray()) {
        const QJsonObject pin = pinValue.toObject();
        const QString name = pin.value(QStringLiteral("name")).toString();
        // Names longer than 8 characters are refused without a lookup. The comparison with the
        // guide's own spelling refuses a name that matched only after toLatin1 replaced a
        // character it cannot hold.
        const MeasurementPoint* point =
            name.size() > 8 ? nullptr : pointByField(name.toLatin1().toStdString());
        if (!pinValue.isObject() || point == nullptr || latin1(point->field()) != name ||
            seen[point->index()])
            return std::nullopt;
        seen[point->index()] = true;
        // The keys come from knownGoodKeys by kind. A missing key leaves that kind's text as the
        // board starts it.
        for (const ReadingKindRow& row : readingKinds) {
            const QJsonValue text = pin.value(latin1(knownGoodKeys[static_cast<std::size_t>(row.kind)]));
            if (text.isUndefined())
                continue;
            // The value must parse as a reading of its kind, so the restored set holds only values
            // a reading of that kind could have.
            if (!isTextWithin(text, longestKnownGoodValue) ||
                !parseKindReading(row.kind, text.toString().toStdU16String()))
                return std::nullopt;
            board.text(*point, row.kind) = text.toString().toStdU16String();
        }
    }
    return board;
}

std::optional<RecoveredKnownGood> knownGoodOf(const QJsonValue& value) {
    RecoveredKnownGood knownGood;
    // No knownGood key gives an empty set, the same as when none were chosen.
    if (value.isUndefined())
        return knownGood;
    const QJsonValue files = value.toObject().value(QStringLiteral("files"));
    const QJsonValue boards = value.toObject().value(QStringLiteral("boards"));
    // Both counts are checked before any entry is converted, so an oversized list is refused at
    // once.
    if (!value.isObject() || !files.isArray() || !boards.isArray() ||
        static_cast<std::size_t>(files.toArray().size()) > mostKnownGoodBoards ||
        static_cast<std::size_t>(boards.toArray().size()) > mostKnownGoodBoards)
        return std::nullopt;
    for (const auto& file : files.toArray()) {
        if (!isTextWithin(file, longestKnownGoodPath))
            return std::nullopt;
        knownGood.files.push_back(file.toString());
    }
    for (const auto& board : boards.toArray()) {
        std::optional<KnownGoodBoard> read = knownGoodBoardOf(board);
        if (!read)
            return std::nullopt;
        knownGood.boards.push_back(std::move(*read));
    }
    return knownGood;
}

// How many values the JSON text holds, counted up to just beyond `most`: one, and one more for each
// object or array opened and each comma, outside strings. An empty object or array counts as one.
std::size_t valuesIn(const QByteArray& bytes, std::size_t most) {
    // Starts at one, for the top value. Example: {"a":[1,2]} goes to 2 at '{', 3 at '[' and 4 at
    // ','. That makes four values: the object, the array and two numbers. A comma inside a string,
    // as in "a,b", counts nothing.
    std::size_t values = 1;
    bool inString = false;
    // Stops once the count passes most, so the scan of a file with too many values ends there.
    for (qsizetype at = 0; at < bytes.size() && values <= most; ++at) {
        const char c = bytes[at];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string, which would turn the rest of the count inside out.
            if (c == '\\')
                ++at; // the escaped character, a quote perhaps
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[' || c == ',') {
            ++values;
        }
    }
    return values;
}

// Every version: the time of the last change and the reference. The problem in words, or empty.
QString readChangeAndReference(const QJsonObject& top, Recovery& recovery) {
    // Every version must have lastChange; a missing key reads as an empty text, which is no valid
    // time.
    recovery.lastChange =
        QDateTime::fromString(top.value(QStringLiteral("lastChange")).toString(), Qt::ISODateWithMs);
    if (!recovery.lastChange.isValid())
        return problemOf("it has no valid time of the last change");
    const QJsonValue reference = top.value(QStringLiteral("reference"));
    if (!reference.isString())
        return problemOf("it has no reference");
    recovery.reference = reference.toString();
    // The reference is stored even when it is over the limit, but the problem then refuses the
    // whole read.
    return isOver(recovery.reference, HeldText::Reference) ? overLimit(HeldText::Reference, {}) : QString();
}

// From version 2: the board's note and the record of the close.
QString readBoardNoteAndClose(const QJsonObject& top, Recovery& recovery) {
    const QJsonValue boardNote = top.value(QStringLiteral("boardNote"));
    if (!isOptionalString(boardNote))
        return problemOf("its board note is not a text");
    recovery.boardNote = boardNote.toString();
    if (isOver(recovery.boardNote, HeldText::Note))
        return overLimit(HeldText::Note, QStringLiteral(" of the board"));
    const QJsonValue closed = top.value(QStringLiteral("closed"));
    // No record means the program was running or had crashed.
    if (closed.isUndefined())
        return {};
    const QJsonObject record = closed.toObject();
    const QDateTime at =
        QDateTime::fromString(record.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
    const QJsonValue unsaved = record.value(QStringLiteral("unsaved"));
    // unsaved must be a whole number from 0 to one reading of each kind at every point. 14.0
    // passes, while 2.5 differs from its int conversion and is refused.
    if (!closed.isObject() || !at.isValid() || !unsaved.isDouble() ||
        unsaved.toDouble() != static_cast<double>(unsaved.toInt()) || unsaved.toInt() < 0 ||
        unsaved.toInt() > static_cast<int>(measurementPoints.size() * readingKinds.size()))
        return problemOf("its record of the close is not a time with a count");
    recovery.closed = ClosedRecord{at, unsaved.toInt()};
    return {};
}

// What a version keeps of a field beyond its name, text and meter.
using FieldExtras = QString (*)(const QJsonObject& entry, const QString& whose, RecoveredField& field);

// Version 1 keeps nothing beyond a field's name, text and meter.
QString noExtras(const QJsonObject& /*entry*/, const QString& /*whose*/, RecoveredField& /*field*/) {
    return {};
}

// From version 2: a field's note and the reading's time.
QString readNoteAndTime(const QJsonObject& entry, const QString& whose, RecoveredField& field) {
    const QJsonValue note = entry.value(QStringLiteral("note"));
    if (!isOptionalString(note))
        return QStringLiteral("the note%1 is not a text").arg(whose);
    field.note = note.toString();
    if (isOver(field.note, HeldText::Note))
        return overLimit(HeldText::Note, whose);
    // The time of the field's own reading; left out, it stays 0, meaning unknown.
    const QJsonValue time = entry.value(QStringLiteral("time"));
    if (time.isUndefined())
        return {};
    const std::optional<std::int64_t> taken = timeOf(time);
    if (!taken)
        return QStringLiteral("the time%1 is not a valid time").arg(whose);
    field.takenAtMs = *taken;
    return {};
}

// Version 3: version 2's, and the field's unpowered readings.
QString readNoteTimeAndUnpowered(const QJsonObject& entry, const QString& whose, RecoveredField& field) {
    // Stops at the first problem, in this order: note and time, then diode, then resistance.
    QString problem = readNoteAndTime(entry, whose, field);
    if (problem.isEmpty())
        problem = readUnpowered(entry.value(QStringLiteral("diode")),
                                QStringLiteral(" diode reading") + whose, field.diode);
    if (problem.isEmpty())
        problem = readUnpowered(entry.value(QStringLiteral("resistance")),
                                QStringLiteral(" resistance reading") + whose, field.resistance);
    return problem;
}

// The list of fields, each a name the guide has, once, with its text and meter, and what the
// version keeps beyond them.
QString readFields(const QJsonObject& top, Recovery& recovery, FieldExtras readExtras) {
    // Fields are pushed in the order listed, so the writer's tab order comes back.
    const QJsonValue fields = top.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return problemOf("it has no list of fields");
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& value : fields.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue text = entry.value(QStringLiteral("text"));
        const QJsonValue meter = entry.value(QStringLiteral("meter"));
        if (!value.isObject() || !name.isString() || !text.isString() || !isOptionalString(meter))
            return problemOf("a field in it is not a name with a text");
        const QString fieldName = name.toString();
        // The same name check as for known-good pins: at most 8 characters, and spelled as the
        // guide spells it.
        const MeasurementPoint* point =
            fieldName.size() > 8 ? nullptr : pointByField(fieldName.toLatin1().toStdString());
        if (point == nullptr || latin1(point->field()) != fieldName)
            return QStringLiteral("it names a field the guide does not have (%1)")
                .arg(isolated(fieldName.left(40)));
        if (seen[point->index()])
            return QStringLiteral("it names field %1 twice").arg(fieldName);
        seen[point->index()] = true;
        const QString whose = QStringLiteral(" of field %1").arg(fieldName);
        if (isOver(text.toString(), HeldText::Reading))
            return overLimit(HeldText::Reading, whose);
        if (isOver(meter.toString(), HeldText::MeterName))
            return overLimit(HeldText::MeterName, whose);
        // Note and unpowered readings start empty, and the version's readExtras fills them in.
        RecoveredField field{fieldName, text.toString(), meter.toString(), 0, {}};
        if (QString problem = readExtras(entry, whose, field); !problem.isEmpty())
            return problem;
        recovery.fields.push_back(std::move(field));
    }
    return {};
}

// Version 1: the reference and each field's text and meter.
QString readVersion1(const QJsonObject& top, Recovery& recovery) {
    QString problem = readChangeAndReference(top, recovery);
    return problem.isEmpty() ? readFields(top, recovery, noExtras) : problem;
}

// Version 2: version 1's, with the board's note, the close's record, and each field's note and time.
QString readVersion2(const QJsonObject& top, Recovery& recovery) {
    QString problem = readChangeAndReference(top, recovery);
    if (problem.isEmpty())
        problem = readBoardNoteAndClose(top, recovery);
    return problem.isEmpty() ? readFields(top, recovery, readNoteAndTime) : problem;
}

// Version 3: version 2's, with each field's unpowered readings and the known-good boards.
QString readVersion3(const QJsonObject& top, Recovery& recovery) {
    QString problem = readChangeAndReference(top, recovery);
    if (problem.isEmpty())
        problem = readBoardNoteAndClose(top, recovery);
    if (problem.isEmpty())
        problem = readFields(top, recovery, readNoteTimeAndUnpowered);
    if (!problem.isEmpty())
        return problem;
    // The known-good set is read only after every field has passed, so a field's problem is
    // reported first.
    std::optional<RecoveredKnownGood> knownGood = knownGoodOf(top.value(QStringLiteral("knownGood")));
    if (!knownGood)
        return problemOf("its known-good boards are not boards and files as Harnvik keeps them");
    recovery.knownGood = std::move(*knownGood);
    return {};
}

// Readers by version, found by version minus one. The static_assert ties the table to
// recoveryVersion, so a new version needs its entry here.
struct VersionReader {
    int version;
    QString (*read)(const QJsonObject& top, Recovery& recovery);
};
constexpr std::array<VersionReader, 3> versionReaders{
    {{1, readVersion1}, {2, readVersion2}, {3, readVersion3}}};
static_assert(versionReaders.size() == recoveryVersion && versionReaders.back().version == recoveryVersion);

} // namespace

RecoveryRead readRecoveryJson(const QByteArray& bytes) {
    const auto refused = [](const QString& problem) { return RecoveryRead{std::nullopt, problem}; };
    // Checked here as well as by readRecoveryFile, so bytes from any source meet the same limit.
    if (bytes.size() > largestRecoveryBytes)
        return refused(QStringLiteral("it is larger than %1 MiB").arg(largestRecoveryBytes >> 20));
    // Counted before parsing: what the parser builds grows with the values, far beyond the file.
    if (valuesIn(bytes, mostRecoveryValues) > mostRecoveryValues)
        return refused(
            QStringLiteral("it holds more than %1 values, more than Harnvik writes").arg(mostRecoveryValues));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(QStringLiteral("it is damaged or cut short (%1 at byte %2)")
                           .arg(error.errorString())
                           .arg(error.offset));
    // For a document that is an array, object() is empty, so the format check fails too.
    const QJsonObject top = document.object();
    if (!document.isObject() ||
        top.value(QStringLiteral("format")).toString() != QLatin1StringView(recoveryFormatName))
        return refused(problemOf("it is not a Harnvik recovery file"));
    const QJsonValue version = top.value(QStringLiteral("version"));
    // The version must be a whole number of at least 1: 2.0 passes, while 2.5 and the string "2"
    // do not.
    if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInt()) ||
        version.toInt() < 1)
        return refused(problemOf("it has no valid version"));
    if (version.toInt() > recoveryVersion)
        return refused(QStringLiteral("it was written by a later Harnvik (version %1)").arg(version.toInt()));
    Recovery recovery;
    // The checks above leave the version between 1 and recoveryVersion, so the index is in range.
    if (const QString problem =
            versionReaders[static_cast<std::size_t>(version.toInt() - 1)].read(top, recovery);
        !problem.isEmpty())
        return refused(problem);
    return {std::move(recovery), {}};
}

RecoveryRead readRecoveryFile(const QString& path) {
    // The same size limit as readRecoveryJson, applied before any byte is read.
    const FileRead file = readRegularFile(path, largestRecoveryBytes);
    if (!file.bytes)
        return {std::nullopt, file.problem};
    return readRecoveryJson(*file.bytes);
}

} // namespace harnvik
