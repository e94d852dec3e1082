/*
 * Writes and reads the crash-recovery JSON. recoveryJson encodes a Recovery under a format name
 * and version, and readRecoveryJson checks it all or nothing. readRecoveryFile first reads the
 * file within a size bound, and writeRecoveryFile saves through QSaveFile and then flushes the
 * folder. Each refusal or failure comes back as a phrase in words naming the problem.
 */
#include "window/recovery_file.h"

#include "guide/measurement_table.h"
#include "window/isolated.h"
#include "window/regular_file.h"
#include "window/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>

namespace harnvik {

namespace {

constexpr auto formatName = "harnvik-recovery";

QString problemOf(const char* words) {
    return latin1(words);
}

// `whose` is empty for the reference and " of field X" for a field's texts, so the phrase names
// the text that was too long.
QString overLimit(HeldText kind, const QString& whose) {
    const TextLimit& limit = limitOf(kind);
    return QStringLiteral("the %1%2 is longer than %3 characters")
        .arg(latin1(limit.inWords), whose)
        .arg(limit.longest);
}

// The length is counted in UTF-16 code units, as QString::size counts.
bool isOver(const QString& text, HeldText kind) {
    return static_cast<std::size_t>(text.size()) > limitOf(kind).longest;
}

} // namespace

QByteArray recoveryJson(const Recovery& recovery) {
    QJsonArray fields;
    for (const RecoveredField& field : recovery.fields) {
        QJsonObject entry{{QStringLiteral("name"), field.name}, {QStringLiteral("text"), field.text}};
        // The meter key is left out for a typed reading; the reader turns a missing key back into
        // an empty string.
        if (!field.meter.isEmpty())
            entry.insert(QStringLiteral("meter"), field.meter);
        fields.append(entry);
    }
    const QJsonObject top{
        {QStringLiteral("format"), latin1(formatName)},
        {QStringLiteral("version"), recoveryVersion},
        {QStringLiteral("lastChange"), recovery.lastChange.toString(Qt::ISODateWithMs)},
        {QStringLiteral("reference"), recovery.reference},
        {QStringLiteral("fields"), fields},
    };
    // Qt's parser reads a string's UTF-8 as QString::fromUtf8 does, which drops a byte order mark at
    // a string's start; escaped, the mark is kept. Outside strings compact JSON is ASCII.
    return QJsonDocument(top).toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

RecoveryRead readRecoveryJson(const QByteArray& bytes) {
    const auto refused = [](const QString& problem) { return RecoveryRead{std::nullopt, problem}; };
    // The size is checked before parsing, so an oversized input is never parsed; the message gives
    // the limit in MiB, 16 for 16 << 20.
    if (bytes.size() > largestRecoveryBytes)
        return refused(QStringLiteral("it is larger than %1 MiB").arg(largestRecoveryBytes >> 20));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(QStringLiteral("it is damaged or cut short (%1 at byte %2)")
                           .arg(error.errorString())
                           .arg(error.offset));
    // On a document that is not an object, object() gives an empty one; the isObject check then
    // refuses it.
    const QJsonObject top = document.object();
    if (!document.isObject() ||
        top.value(QStringLiteral("format")).toString() != QLatin1StringView(formatName))
        return refused(problemOf("it is not a Harnvik recovery file"));
    const QJsonValue version = top.value(QStringLiteral("version"));
    // The version must be a whole number of at least 1: for 1.5, toInt gives 0, which differs from
    // 1.5, so it is refused.
    if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInt()) ||
        version.toInt() < 1)
        return refused(problemOf("it has no valid version"));
    // A later version is refused whole rather than read in part.
    if (version.toInt() > recoveryVersion)
        return refused(QStringLiteral("it was written by a later Harnvik (version %1)").arg(version.toInt()));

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
    const QJsonValue fields = top.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return refused(problemOf("it has no list of fields"));
    // Indexed by each point's index, so a field named twice is caught.
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& value : fields.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue text = entry.value(QStringLiteral("text"));
        const QJsonValue meter = entry.value(QStringLiteral("meter"));
        // A non-object entry gives an empty object with no name, but the value itself is checked
        // as well, so the refusal still happens.
        if (!value.isObject() || !name.isString() || !text.isString() ||
            !(meter.isUndefined() || meter.isString()))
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
        if (isOver(text.toString(), HeldText::Reading))
            return refused(overLimit(HeldText::Reading, QStringLiteral(" of field %1").arg(fieldName)));
        if (isOver(meter.toString(), HeldText::MeterName))
            return refused(overLimit(HeldText::MeterName, QStringLiteral(" of field %1").arg(fieldName)));
        // With no meter key, toString gives an empty meter.
        recovery.fields.push_back({fieldName, text.toString(), meter.toString()});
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
    // write may take fewer bytes than offered, so the loop continues from where it stopped until
    // all are written.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            QString problem = file.errorString();
            // Cancelling throws away the partial temporary file, and the file at `path` stays as
            // it was.
            file.cancelWriting();
            return problem;
        }
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    // syncFolderOf gives an empty string when the flush worked and the reason in words otherwise.
    const QString unsynced = syncFolderOf(path);
    return unsynced.isEmpty() ? QString() : QStringLiteral("its folder cannot be flushed (%1)").arg(unsynced);
}

} // namespace harnvik
