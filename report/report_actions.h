#pragma once

#include "report/report.h"
#include "report/report_csv.h"
#include "report/report_document.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QAction;

namespace harnvik {
class Board;
class Guide;
} // namespace harnvik

namespace harnvik::report {

// The guide's record of a repair and its fresh start: Save report (Ctrl+S), Open report (Ctrl+O),
// Print (Ctrl+P), Clear readings (Ctrl+N) as shortcuts of the guide, and About. The composition root
// puts them in the guide's context menu.
class ReportActions : public QObject {
    Q_OBJECT
public:
    // The guide's window holds the actions and parents the dialogs; the readings are the board's.
    ReportActions(Guide& guide, Board& board);
    // Save report, Open report, Print and Clear readings, in that order.
    const QList<QAction*>& recordActions() const { return recordActions_; }
    QAction* aboutAction() const { return aboutAction_; }

    // The report of what the board holds now.
    Report currentReport() const;
    QString reference() const;

    void saveReport();
    void openReport();
    void printReport();
    void clearReadings();
    void about();

    // Writes the report of the fields, which are then saved; returns the reason when it failed.
    QString save(const ReportTarget& target);
    // Puts a CSV report that Harnvik saved back into the fields, with its sources and reference.
    // Returns the reason in words when the file is refused; then no field has changed.
    QString openReportFile(const QString& path);

signals:
    // What was just saved, printed or opened, with the file's or the printer's name and the time:
    // "Saved SN 4711.pdf at 10:42." Nothing is said of a failure here: that has its message box.
    void confirmed(const QString& line);

private:
    // The report in the file, read whole, or why it is refused; no field changes.
    struct ReadReport {
        std::optional<SavedBoard> board;
        QString problem;
    };
    ReadReport readReportFile(const QString& path) const;
    // The read report's board in the board's place, as saved; then the first pin not measured is
    // selected, where the technician carries on.
    void putBack(const SavedBoard& board);

    // Asks before the fields' texts go, as Clear and Open do; Cancel is the default while readings
    // have changed since the last saved report.
    bool mayReplaceReadings(const QString& title, const QString& verb, const QString& action);

    Guide& guide_;
    Board& board_;
    QList<QAction*> recordActions_;
    QAction* aboutAction_;
};

} // namespace harnvik::report
