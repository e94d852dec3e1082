#include "window/recovery_file.h"

#include "guide/measurement_table.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>

namespace harnvik {

namespace {

constexpr auto formatName = "harnvik-recovery";
// sigrok-cli's model names are a few dozen characters; a longer one is no meter's.
constexpr qsizetype longestMeterName = 1000;

QString problemOf(const char* words) {
    return QString::fromLatin1(words);
}

} // namespace

QByteArray recoveryJson(const Recovery& recovery) {
    QJsonArray fields;
    for (const RecoveredField& field : recovery.fields) {
        QJsonObject entry{{QStringLiteral("name"), field.name}, {QStringLiteral("text"), field.text}};
        if (!field.meter.isEmpty())
            entry.insert(QStringLiteral("meter"), field.meter);
        fields.append(entry);
    }
    const QJsonObject top{
        {QStringLiteral("format"), QString::fromLatin1(formatName)},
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
    if (bytes.size() > largestRecoveryBytes)
        return refused(problemOf("it is larger than 64 MiB"));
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

    Recovery recovery;
    recovery.lastChange =
        QDateTime::fromString(top.value(QStringLiteral("lastChange")).toString(), Qt::ISODateWithMs);
    if (!recovery.lastChange.isValid())
        return refused(problemOf("it has no valid time of the last change"));
    const QJsonValue reference = top.value(QStringLiteral("reference"));
    if (!reference.isString())
        return refused(problemOf("it has no reference"));
    recovery.reference = reference.toString();
    const QJsonValue fields = top.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return refused(problemOf("it has no list of fields"));
    std::array<bool, measurementPoints.size()> seen{};
    for (const auto& value : fields.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue text = entry.value(QStringLiteral("text"));
        const QJsonValue meter = entry.value(QStringLiteral("meter"));
        if (!value.isObject() || !name.isString() || !text.isString() ||
            !(meter.isUndefined() || meter.isString()))
            return refused(problemOf("a field in it is not a name with a text"));
        const QString fieldName = name.toString();
        const MeasurementPoint* point =
            fieldName.size() > 8 ? nullptr : pointByField(fieldName.toLatin1().toStdString());
        if (point == nullptr || QString::fromLatin1(point->field()) != fieldName)
            return refused(
                QStringLiteral("it names a field the guide does not have (%1)").arg(fieldName.left(40)));
        if (seen[point->index()])
            return refused(QStringLiteral("it names field %1 twice").arg(fieldName));
        seen[point->index()] = true;
        if (meter.toString().size() > longestMeterName)
            return refused(
                QStringLiteral("the meter of field %1 has a name too long for a meter").arg(fieldName));
        recovery.fields.push_back({fieldName, text.toString(), meter.toString()});
    }
    return {std::move(recovery), {}};
}

RecoveryRead readRecoveryFile(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).size() > largestRecoveryBytes)
        return {std::nullopt, problemOf("it is larger than 64 MiB")};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(file.errorString())};
    return readRecoveryJson(file.read(largestRecoveryBytes + 1));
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
    return {};
}

} // namespace harnvik
