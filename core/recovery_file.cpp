/*
 * Converts between a BoardSnapshot and a Recovery record, serialises a Recovery as compact JSON,
 * and writes that JSON to disk. recoveryOf keeps only the pins that hold some reading, note or
 * unpowered value. It keeps the known-good data only when all of it fits the size limits.
 * snapshotOf goes back the other way and skips any name that does not fit a known pin.
 * recoveryJson leaves out empty optional keys and times out of range. writeRecoveryFile returns an
 * empty string on success, or the problem in words.
 */
#include "core/recovery_file.h"

#include "core/recovery_keys.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "guide/measurement_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace harnvik {

namespace {

// Local, with its offset from UTC, so that the same instant is read back whatever the zone.
QString timeInWords(std::int64_t msSinceEpoch) {
    // The instant is read in the local zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    // Fixing its own offset makes the ISO text carry that offset. With an offset of 3600 seconds
    // the text ends in "+01:00", so reading it back gives the same instant in any zone.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonObject unpoweredJson(const RecoveredUnpowered& reading) {
    QJsonObject entry{{QStringLiteral("text"), reading.text}};
    if (!reading.meter.isEmpty())
        entry.insert(QStringLiteral("meter"), reading.meter);
    // A time is written only when it is above zero (zero means none was kept) and no later than
    // latestRecoveredTimeMs.
    if (reading.takenAtMs > 0 && reading.takenAtMs <= latestRecoveredTimeMs)
        entry.insert(QStringLiteral("time"), timeInWords(reading.takenAtMs));
    return entry;
}

QJsonObject knownGoodJson(const RecoveredKnownGood& knownGood) {
    QJsonArray files;
    for (const QString& file : knownGood.files)
        files.append(file);
    QJsonArray boards;
    for (const KnownGoodBoard& board : knownGood.boards) {
        QJsonArray pins;
        for (const MeasurementPoint& point : measurementPoints) {
            // The object starts with only its name, so a size above one means at least one kind's
            // text was added. Pins with no text for any kind are left out.
            QJsonObject pin{{QStringLiteral("name"), latin1(point.field())}};
            // Each kind's key is taken from knownGoodKeys, indexed by the kind's value.
            for (const ReadingKindRow& row : readingKinds)
                if (const std::u16string& text = board.text(point, row.kind); !text.empty())
                    pin.insert(latin1(knownGoodKeys[static_cast<std::size_t>(row.kind)]), exactly(text));
            if (pin.size() > 1)
                pins.append(pin);
        }
        QJsonObject entry{{QStringLiteral("reference"), exactly(board.reference)},
                          {QStringLiteral("fileName"), exactly(board.fileName)},
                          {QStringLiteral("pins"), pins}};
        // The same bounds as for reading times: zero or an out-of-range saved time writes no
        // "savedAt".
        if (board.savedAtMs > 0 && board.savedAtMs <= latestRecoveredTimeMs)
            entry.insert(QStringLiteral("savedAt"), timeInWords(board.savedAtMs));
        boards.append(entry);
    }
    return QJsonObject{{QStringLiteral("files"), files}, {QStringLiteral("boards"), boards}};
}

} // namespace

Recovery recoveryOf(const BoardSnapshot& board, const QDateTime& lastChange) {
    // closed starts empty and fields starts with no entries. Known-good data is added below only
    // if it fits.
    Recovery recovery{lastChange, exactly(board.reference), {}, exactly(board.boardNote), std::nullopt, {}};
    // A name of broken UTF-8 may decode to more characters than it was held to: cut again.
    const auto meterOf = [](const std::string& meter) {
        // left() counts UTF-16 units, so the result is at most longestMeterName units long.
        return fromUtf8(meter).left(static_cast<qsizetype>(longestMeterName));
    };
    const auto unpowered = [&meterOf](const std::u16string& text, const std::string& meter,
                                      std::int64_t atMs) {
        // An empty text gives a default entry and drops its meter and time with it.
        return text.empty() ? RecoveredUnpowered{} : RecoveredUnpowered{exactly(text), meterOf(meter), atMs};
    };
    for (const MeasurementPoint& point : measurementPoints) {
        const std::size_t i = point.index();
        // A pin with no reading, note, diode or resistance gets no entry at all.
        if (board.readings[i].empty() && board.notes[i].empty() && board.diodes[i].empty() &&
            board.resistances[i].empty())
            continue;
        // The reading's time is kept only when there is a reading, so a pin holding only a note
        // records time 0.
        recovery.fields.push_back(
            {latin1(point.field()), exactly(board.readings[i]), meterOf(board.meters[i]),
             board.readings[i].empty() ? 0 : board.takenAtMs[i], exactly(board.notes[i]),
             unpowered(board.diodes[i], board.diodeMeters[i], board.diodeTakenAtMs[i]),
             unpowered(board.resistances[i], board.resistanceMeters[i], board.resistanceTakenAtMs[i])});
    }
    const std::vector<KnownGoodBoard>& boards = board.knownGoodBoards;
    const std::vector<std::u16string>& files = board.knownGoodFiles;
    // All or nothing. If one file path or reference is too long, or there are too many boards or
    // files, then no known-good data is kept at all.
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
        // A name longer than 8 characters is never looked up, which makes it null like any unknown
        // name.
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
    // Known-good data is taken back as it is, with no check of the limits that recoveryOf applies.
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
        // Same bounds as in unpoweredJson, so time 0 writes no "time" key.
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
        {QStringLiteral("format"), latin1(recoveryFormatName)},
        {QStringLiteral("version"), recoveryVersion},
        {QStringLiteral("lastChange"), recovery.lastChange.toString(Qt::ISODateWithMs)},
        {QStringLiteral("reference"), recovery.reference},
        {QStringLiteral("fields"), fields},
    };
    if (!recovery.boardNote.isEmpty())
        top.insert(QStringLiteral("boardNote"), recovery.boardNote);
    // "closed" is present only when the record holds a closing, with its time and its unsaved
    // flag.
    if (recovery.closed)
        top.insert(QStringLiteral("closed"),
                   QJsonObject{{QStringLiteral("at"), recovery.closed->at.toString(Qt::ISODateWithMs)},
                               {QStringLiteral("unsaved"), recovery.closed->unsaved}});
    // The "knownGood" key is written only when it holds either files or boards.
    if (!recovery.knownGood.files.empty() || !recovery.knownGood.boards.empty())
        top.insert(QStringLiteral("knownGood"), knownGoodJson(recovery.knownGood));
    // Qt's parser reads a string's UTF-8 as QString::fromUtf8 does, which drops a byte order mark at
    // a string's start; escaped, the mark is kept. Outside strings compact JSON is ASCII.
    return QJsonDocument(top).toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

QString writeRecoveryFile(const QString& path, const Recovery& recovery) {
    const QByteArray bytes = recoveryJson(recovery);
    // Unbuffered, a write that fails reaches QSaveFile at once, and commit() then moves nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // write may take fewer bytes than offered, so the loop resumes at done until every byte is
    // written.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            // The message is read first. cancelWriting then makes commit keep the existing file at
            // path.
            QString problem = file.errorString();
            file.cancelWriting();
            return problem;
        }
        done += written;
    }
    // commit puts the new content at path in one step, or reports why it could not.
    if (!file.commit())
        return file.errorString();
    // syncFolderOf returns empty on success. An empty result from this function means the file is
    // written and its folder flushed.
    const QString unsynced = syncFolderOf(path);
    return unsynced.isEmpty() ? QString() : QStringLiteral("its folder cannot be flushed (%1)").arg(unsynced);
}

} // namespace harnvik
