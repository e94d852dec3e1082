#pragma once

#include "report/report.h"
#include "report/report_document.h"

#include <QObject>
#include <QString>

namespace harnvik {
class MainWindow;
}

namespace harnvik::report {

// The guide's record of a repair and its fresh start: Save report (Ctrl+S), Print (Ctrl+P), Clear
// readings (Ctrl+N) and About, as shortcuts and in the guide's context menu.
class ReportActions : public QObject {
    Q_OBJECT
public:
    explicit ReportActions(MainWindow& guide);
    // About Harnvik, last in the context menu, after whatever other entries come between.
    void addAboutEntry();

    // The report of what the fields hold now.
    Report currentReport() const;
    QString reference() const { return reference_; }

    void saveReport();
    void printReport();
    void clearReadings();
    void about();

private:
    MainWindow& guide_;
    QString reference_; // the board or job reference, offered again until Clear
};

} // namespace harnvik::report
