/*
 * Turns a saved report file into a known-good board. readRegularFile fetches at most
 * largestReportBytes, readReportCsv parses them, and knownGoodBoardOf copies the reference, save
 * time and every point's DC, diode and resistance texts. A failure at either step puts a sentence
 * naming the file into problem and returns nothing.
 */
#include "report/known_good_reports.h"

#include "core/isolated.h"
#include "core/regular_file.h"
#include "core/text.h"

#include <QDateTime>
#include <QFileInfo>

#include <string_view>

namespace harnvik::report {

KnownGoodBoard knownGoodBoardOf(const SavedBoard& saved, const QString& path) {
    KnownGoodBoard board;
    board.reference = saved.reference;
    board.fileName = QFileInfo(path).fileName().toStdU16String();
    // Only to tell two reports of one reference apart: the newer counts.
    const QDateTime savedAt = QDateTime::fromString(fromUtf8(saved.savedAt), Qt::ISODateWithMs);
    // A savedAt that does not parse as an ISO time with milliseconds gives 0, so that report is
    // older than any dated one of the same reference.
    board.savedAtMs = savedAt.isValid() ? savedAt.toMSecsSinceEpoch() : 0;
    // Each point's texts are taken from the saved arrays at that point's index.
    for (const MeasurementPoint& point : measurementPoints) {
        board.text(point, ReadingKind::DcVolts) = saved.readings[point.index()];
        board.text(point, ReadingKind::Diode) = saved.diodes[point.index()];
        board.text(point, ReadingKind::Resistance) = saved.resistances[point.index()];
    }
    return board;
}

std::optional<KnownGoodBoard> readKnownGoodReport(const QString& path, QString& problem) {
    // Nothing but a regular file is opened: a named pipe would hold the window until a writer came.
    const FileRead file = readRegularFile(path, static_cast<qint64>(largestReportBytes));
    if (!file.bytes) {
        problem = QStringLiteral("%1 cannot be read as a known-good board's report: %2.")
                      .arg(isolated(path), file.problem);
        return std::nullopt;
    }
    const CsvReadBack read = readReportCsv(
        std::string_view(file.bytes->constData(), static_cast<std::size_t>(file.bytes->size())));
    if (!read.board) {
        problem =
            QStringLiteral("%1 is not a Harnvik report: %2.").arg(isolated(path), fromUtf8(read.problem));
        return std::nullopt;
    }
    return knownGoodBoardOf(*read.board, path);
}

} // namespace harnvik::report
