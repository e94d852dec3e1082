#pragma once

#include "report/report.h"

#include <QDateTime>
#include <QString>

class QIODevice;
class QPagedPaintDevice;

namespace harnvik::report {

enum class ReportFormat : std::uint8_t { Pdf, Csv };

// The report on A4 pages, as the PDF and the printer get it: fonts of 9 points and more, a second
// page with the heading repeated where one page would need smaller type. False when the device
// failed.
bool paintReport(const Report& report, QPagedPaintDevice& device);

// "harnvik-report-<reference>-2026-12-13-1450.pdf"; the reference is left out when empty.
QString defaultReportName(const QString& reference, const QDateTime& when);

// The file a name typed into the save dialog stands for: .pdf and .csv choose the format, and any
// other name gets the selected filter's suffix.
struct ReportTarget {
    QString path;
    ReportFormat format;
};
ReportTarget reportTarget(const QString& typed, ReportFormat selectedFilter);

// Writes the report atomically: the file is there whole, or not at all. Returns the reason in
// plain words when it could not be written, and an empty text when it was.
QString writeReport(const Report& report, const ReportTarget& target);
// The same for any bytes: a QSaveFile that every failed write cancels.
QString writeWhole(const QByteArray& bytes, const QString& path);
// Writes every byte or fails at the first write that fails.
bool writeAll(QIODevice& device, const QByteArray& bytes);

} // namespace harnvik::report
