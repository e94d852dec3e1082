#include "core/recovery_file.h"

#include "core/isolated.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "guide/measurement_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace harnvik {

namespace {

constexpr auto formatName = "harnvik-recovery";

QString problemOf(const char* words) {
    return latin1(words);
}

QString overLimit(HeldText kind, const QString& whose) {
    const TextLimit& limit = limitOf(kind);
    return QStringLiteral("the %1%2 is longer than %3 characters")
        .arg(latin1(limit.inWords), whose)
        .arg(limit.longest);
}

bool isOver(const QString& text, HeldText kind) {
    return static_cast<std::size_t>(text.size()) > limitOf(kind).longest;
}

bool isOptionalString(const QJsonValue& value) {
    return value.isUndefined() || value.isString();
}

// Local, with its offset from UTC, so that the same instant is read back whatever the zone.
QString timeInWords(std::int64_t msSinceEpoch) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// A reading's time as written: ISO 8601, after the epoch and within the years written in four
// digits; nothing otherwise.
std::optional<std::int64_t> timeOf(const QJsonValue& value) {
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!value.isString() || !time.isValid())
        return std::nullopt;
    const std::int64_t ms = time.toMSecsSinceEpoch();
    if (ms <= 0 || ms > latestRecoveredTimeMs)
        return std::nullopt;
    return ms;
}

QJsonObject unpoweredJson(const RecoveredUnpowered& reading) {
    QJsonObject entry{{QStringLiteral("text"), reading.text}};
    if (!reading.meter.isEmpty())
        entry.insert(QStringLiteral("meter"), reading.meter);
    if (reading.takenAtMs > 0 && reading.takenAtMs <= latestRecoveredTimeMs)
        entry.insert(QStringLiteral("time"), timeInWords(reading.takenAtMs));
    return entry;
}

// The JSON names of a known-good board's texts, by kind.
constexpr std::array<const char*, readingKinds.size()> knownGoodKeys{"dc", "diode", "resistance"};
static_assert(knownGoodKeys.size() == readingKinds.size());

QJsonObject knownGoodJson(const RecoveredKnownGood& knownGood) {
    QJsonArray files;
    for (const QString& file : knownGood.files)
        files.append(file);
    QJsonArray boards;
    for (const KnownGoodBoard& board : knownGood.boards) {
        QJsonArray pins;
        for (const MeasurementPoint& point : measurementPoints) {
            QJsonObject pin{{QStringLiteral("name"), latin1(point.field())}};
            for (const ReadingKindRow& row : readingKinds)
                if (const std::u16string& text = board.text(point, row.kind); !text.empty())
                    pin.insert(latin1(knownGoodKeys[static_cast<std::size_t>(row.kind)]), exactly(text));
            if (pin.size() > 1)
                pins.append(pin);
        }
        QJsonObject entry{{QStringLiteral("reference"), exactly(board.reference)},
                          {QStringLiteral("fileName"), exactly(board.fileName)},
                          {QStringLiteral("pins"), pins}};
        if (board.savedAtMs > 0 && board.savedAtMs <= latestRecoveredTimeMs)
            entry.insert(QStringLiteral("savedAt"), timeInWords(board.savedAtMs));
        boards.append(entry);
    }
    return QJsonObject{{QStringLiteral("files"), files}, {QStringLiteral("boards"), boards}};
}

// A diode or resistance reading of a version 3 field: a text that is not empty, with its meter and
// time as the field's own. The problem in words, or empty.
QString readUnpowered(const QJsonValue& value, const QString& whose, RecoveredUnpowered& reading) {
    const auto over = [&whose](HeldText kind, const char* what) {
        return QStringLiteral("the%1%2 is longer than %3 characters")
            .arg(whose, latin1(what))
            .arg(limitOf(kind).longest);
    };
    if (value.isUndefined())
        return {};
    const QJsonObject entry = value.toObject();
    const QJsonValue text = entry.value(QStringLiteral("text"));
    const QJsonValue meter = entry.value(QStringLiteral("meter"));
    if (!value.isObject() || !text.isString() || text.toString().isEmpty() || !isOptionalString(meter))
        return QStringLiteral("the%1 is not a text with its meter").arg(whose);
    if (isOver(text.toString(), HeldText::Reading))
        return over(HeldText::Reading, "");
    if (isOver(meter.toString(), HeldText::MeterName))
        return over(HeldText::MeterName, "'s meter");
    reading = {text.toString(), meter.toString(), 0};
    if (const QJsonValue time = entry.value(QStringLiteral("time")); !time.isUndefined()) {
        const std::optional<std::int64_t> taken = timeOf(time);
        if (!taken)
            return QStringLiteral("the time%1 is not a valid time").arg(whose);
        reading.takenAtMs = *taken;
    }
    return {};
}

bool isTextWithin(const QJsonValue& value, std::size_t longest) {
    return value.isString() && static_cast<std::size_t>(value.toString().size()) <= longest;
}

// One known-good board: its names, its time, and per pin the exact value of each kind.
std::optional<KnownGoodBoard> knownGoodBoardOf(const QJsonValue& value) {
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
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& pinValue : pins.toArray()) {
        const QJsonObject pin = pinValue.toObject();
        const QString name = pin.value(QStringLiteral("name")).toString();
        const MeasurementPoint* point =
            name.size() > 8 ? nullptr : pointByField(name.toLatin1().toStdString());
        if (!pinValue.isObject() || point == nullptr || latin1(point->field()) != name ||
            seen[point->index()])
            return std::nullopt;
        seen[point->index()] = true;
        for (const ReadingKindRow& row : readingKinds) {
            const QJsonValue text = pin.value(latin1(knownGoodKeys[static_cast<std::size_t>(row.kind)]));
            if (text.isUndefined())
                continue;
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
    if (value.isUndefined())
        return knownGood;
    const QJsonValue files = value.toObject().value(QStringLiteral("files"));
    const QJsonValue boards = value.toObject().value(QStringLiteral("boards"));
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

} // namespace

Recovery recoveryOf(const BoardSnapshot& board, const QDateTime& lastChange) {
    Recovery recovery{lastChange, exactly(board.reference), {}, exactly(board.boardNote), std::nullopt, {}};
    // A name of broken UTF-8 may decode to more characters than it was held to: cut again.
    const auto meterOf = [](const std::string& meter) {
        return fromUtf8(meter).left(static_cast<qsizetype>(longestMeterName));
    };
    const auto unpowered = [&meterOf](const std::u16string& text, const std::string& meter,
                                      std::int64_t atMs) {
        return text.empty() ? RecoveredUnpowered{} : RecoveredUnpowered{exactly(text), meterOf(meter), atMs};
    };
    for (const MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        if (board.readings[i].empty() && board.notes[i].empty() && board.diodes[i].empty() &&
            board.resistances[i].empty())
            continue;
        recovery.fields.push_back(
            {latin1(point.field()), exactly(board.readings[i]), meterOf(board.meters[i]),
             board.readings[i].empty() ? 0 : board.takenAtMs[i], exactly(board.notes[i]),
             unpowered(board.diodes[i], board.diodeMeters[i], board.diodeTakenAtMs[i]),
             unpowered(board.resistances[i], board.resistanceMeters[i], board.resistanceTakenAtMs[i])});
    }
    const std::vector<KnownGoodBoard>& boards = board.knownGoodBoards;
    const std::vector<std::u16string>& files = board.knownGoodFiles;
    const bool fits =
        boards.size() <= mostKnownGoodBoards && files.size() <= mostKnownGoodBoards &&
        std::ranges::all_of(files,
                            [](const std::u16string& file) { return file.size() <= longestKnownGoodPath; }) &&
        std::ranges::all_of(boards, [](const KnownGoodBoard& each) {
            return each.fileName.size() <= longestKnownGoodPath && each.reference.size() <= longestReference;
        });
    if (fits) {
        recovery.knownGood.boards = boards;
        for (const std::u16string& file : files)
            recovery.knownGood.files.push_back(exactly(file));
    }
    return recovery;
}

BoardSnapshot snapshotOf(const Recovery& recovery) {
    BoardSnapshot board;
    board.reference = recovery.reference.toStdU16String();
    board.boardNote = recovery.boardNote.toStdU16String();
    for (const RecoveredField& field : recovery.fields) {
        const MeasurementPoint* point =
            field.name.size() > 8 ? nullptr : pointByField(field.name.toLatin1().toStdString());
        if (point == nullptr)
            continue; // never so in a file read: the reader refuses a name the guide does not have
        const std::size_t i = point->index();
        board.readings[i] = field.text.toStdU16String();
        board.meters[i] = field.meter.toStdString();
        board.takenAtMs[i] = field.takenAtMs;
        board.notes[i] = field.note.toStdU16String();
        board.diodes[i] = field.diode.text.toStdU16String();
        board.diodeMeters[i] = field.diode.meter.toStdString();
        board.diodeTakenAtMs[i] = field.diode.takenAtMs;
        board.resistances[i] = field.resistance.text.toStdU16String();
        board.resistanceMeters[i] = field.resistance.meter.toStdString();
        board.resistanceTakenAtMs[i] = field.resistance.takenAtMs;
    }
    board.knownGoodBoards = recovery.knownGood.boards;
    for (const QString& file : recovery.knownGood.files)
        board.knownGoodFiles.push_back(file.toStdU16String());
    return board;
}

QByteArray recoveryJson(const Recovery& recovery) {
    QJsonArray fields;
    for (const RecoveredField& field : recovery.fields) {
        QJsonObject entry{{QStringLiteral("name"), field.name}, {QStringLiteral("text"), field.text}};
        if (!field.meter.isEmpty())
            entry.insert(QStringLiteral("meter"), field.meter);
        if (field.takenAtMs > 0 && field.takenAtMs <= latestRecoveredTimeMs)
            entry.insert(QStringLiteral("time"), timeInWords(field.takenAtMs));
        if (!field.note.isEmpty())
            entry.insert(QStringLiteral("note"), field.note);
        if (!field.diode.text.isEmpty())
            entry.insert(QStringLiteral("diode"), unpoweredJson(field.diode));
        if (!field.resistance.text.isEmpty())
            entry.insert(QStringLiteral("resistance"), unpoweredJson(field.resistance));
        fields.append(entry);
    }
    QJsonObject top{
        {QStringLiteral("format"), latin1(formatName)},
        {QStringLiteral("version"), recoveryVersion},
        {QStringLiteral("lastChange"), recovery.lastChange.toString(Qt::ISODateWithMs)},
        {QStringLiteral("reference"), recovery.reference},
        {QStringLiteral("fields"), fields},
    };
    if (!recovery.boardNote.isEmpty())
        top.insert(QStringLiteral("boardNote"), recovery.boardNote);
    if (recovery.closed)
        top.insert(QStringLiteral("closed"),
                   QJsonObject{{QStringLiteral("at"), recovery.closed->at.toString(Qt::ISODateWithMs)},
                               {QStringLiteral("unsaved"), recovery.closed->unsaved}});
    if (!recovery.knownGood.files.empty() || !recovery.knownGood.boards.empty())
        top.insert(QStringLiteral("knownGood"), knownGoodJson(recovery.knownGood));
    // Qt's parser reads a string's UTF-8 as QString::fromUtf8 does, which drops a byte order mark at
    // a string's start; escaped, the mark is kept. Outside strings compact JSON is ASCII.
    return QJsonDocument(top).toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

RecoveryRead readRecoveryJson(const QByteArray& bytes) {
    const auto refused = [](const QString& problem) { return RecoveryRead{std::nullopt, problem}; };
    if (bytes.size() > largestRecoveryBytes)
        return refused(QStringLiteral("it is larger than %1 MiB").arg(largestRecoveryBytes >> 20));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(QStringLiteral("it is damaged or cut short (%1 at byte %2)")
                           .arg(error.errorString())
                           .arg(error.offset));
    const QJsonObject top = document.object();
    if (!document.isObject() ||
        top.value(QStringLiteral("format")).toString() != QLatin1StringView(formatName))
        return refused(problemOf("it is not a Harnvik recovery file"));
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInt()) ||
        version.toInt() < 1)
        return refused(problemOf("it has no valid version"));
    if (version.toInt() > recoveryVersion)
        return refused(QStringLiteral("it was written by a later Harnvik (version %1)").arg(version.toInt()));
    const bool notesAndTimes = version.toInt() >= 2;
    const bool unpoweredAndKnownGood = version.toInt() >= 3;

    Recovery recovery;
    recovery.lastChange =
        QDateTime::fromString(top.value(QStringLiteral("lastChange")).toString(), Qt::ISODateWithMs);
    if (!recovery.lastChange.isValid())
        return refused(problemOf("it has no valid time of the last change"));
    const QJsonValue reference = top.value(QStringLiteral("reference"));
    if (!reference.isString())
        return refused(problemOf("it has no reference"));
    recovery.reference = reference.toString();
    if (isOver(recovery.reference, HeldText::Reference))
        return refused(overLimit(HeldText::Reference, {}));
    if (notesAndTimes) {
        const QJsonValue boardNote = top.value(QStringLiteral("boardNote"));
        if (!isOptionalString(boardNote))
            return refused(problemOf("its board note is not a text"));
        recovery.boardNote = boardNote.toString();
        if (isOver(recovery.boardNote, HeldText::Note))
            return refused(overLimit(HeldText::Note, QStringLiteral(" of the board")));
        const QJsonValue closed = top.value(QStringLiteral("closed"));
        if (!closed.isUndefined()) {
            const QJsonObject record = closed.toObject();
            const QDateTime at =
                QDateTime::fromString(record.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
            const QJsonValue unsaved = record.value(QStringLiteral("unsaved"));
            if (!closed.isObject() || !at.isValid() || !unsaved.isDouble() ||
                unsaved.toDouble() != static_cast<double>(unsaved.toInt()) || unsaved.toInt() < 0 ||
                unsaved.toInt() > static_cast<int>(measurementPoints.size() * readingKinds.size()))
                return refused(problemOf("its record of the close is not a time with a count"));
            recovery.closed = ClosedRecord{at, unsaved.toInt()};
        }
    }
    const QJsonValue fields = top.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return refused(problemOf("it has no list of fields"));
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& value : fields.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue text = entry.value(QStringLiteral("text"));
        const QJsonValue meter = entry.value(QStringLiteral("meter"));
        if (!value.isObject() || !name.isString() || !text.isString() || !isOptionalString(meter))
            return refused(problemOf("a field in it is not a name with a text"));
        const QString fieldName = name.toString();
        const MeasurementPoint* point =
            fieldName.size() > 8 ? nullptr : pointByField(fieldName.toLatin1().toStdString());
        if (point == nullptr || latin1(point->field()) != fieldName)
            return refused(QStringLiteral("it names a field the guide does not have (%1)")
                               .arg(isolated(fieldName.left(40))));
        if (seen[point->index()])
            return refused(QStringLiteral("it names field %1 twice").arg(fieldName));
        seen[point->index()] = true;
        const QString whose = QStringLiteral(" of field %1").arg(fieldName);
        if (isOver(text.toString(), HeldText::Reading))
            return refused(overLimit(HeldText::Reading, whose));
        if (isOver(meter.toString(), HeldText::MeterName))
            return refused(overLimit(HeldText::MeterName, whose));
        RecoveredField field{fieldName, text.toString(), meter.toString(), 0, {}};
        if (notesAndTimes) {
            const QJsonValue note = entry.value(QStringLiteral("note"));
            if (!isOptionalString(note))
                return refused(QStringLiteral("the note%1 is not a text").arg(whose));
            field.note = note.toString();
            if (isOver(field.note, HeldText::Note))
                return refused(overLimit(HeldText::Note, whose));
            const QJsonValue time = entry.value(QStringLiteral("time"));
            if (!time.isUndefined()) {
                const std::optional<std::int64_t> taken = timeOf(time);
                if (!taken)
                    return refused(QStringLiteral("the time%1 is not a valid time").arg(whose));
                field.takenAtMs = *taken;
            }
        }
        if (unpoweredAndKnownGood) {
            const QString ofDiode = QStringLiteral(" diode reading") + whose;
            const QString ofResistance = QStringLiteral(" resistance reading") + whose;
            QString problem = readUnpowered(entry.value(QStringLiteral("diode")), ofDiode, field.diode);
            if (problem.isEmpty())
                problem =
                    readUnpowered(entry.value(QStringLiteral("resistance")), ofResistance, field.resistance);
            if (!problem.isEmpty())
                return refused(problem);
        }
        recovery.fields.push_back(std::move(field));
    }
    if (unpoweredAndKnownGood) {
        std::optional<RecoveredKnownGood> knownGood = knownGoodOf(top.value(QStringLiteral("knownGood")));
        if (!knownGood)
            return refused(problemOf("its known-good boards are not boards and files as Harnvik keeps them"));
        recovery.knownGood = std::move(*knownGood);
    }
    return {std::move(recovery), {}};
}

RecoveryRead readRecoveryFile(const QString& path) {
    const FileRead file = readRegularFile(path, largestRecoveryBytes);
    if (!file.bytes)
        return {std::nullopt, file.problem};
    return readRecoveryJson(*file.bytes);
}

QString writeRecoveryFile(const QString& path, const Recovery& recovery) {
    const QByteArray bytes = recoveryJson(recovery);
    // Unbuffered, a write that fails reaches QSaveFile at once, and commit() then moves nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            QString problem = file.errorString();
            file.cancelWriting();
            return problem;
        }
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    const QString unsynced = syncFolderOf(path);
    return unsynced.isEmpty() ? QString() : QStringLiteral("its folder cannot be flushed (%1)").arg(unsynced);
}

} // namespace harnvik
