#include "report/report_document.h"

#include "core/isolated.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "report/report_csv.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace harnvik::report {

namespace {

constexpr qreal bodyPoints = 9.5;
constexpr qreal titlePoints = 14;
constexpr qreal captionPoints = 11;
constexpr qreal marginMillimetres = 15;
// A reading longer than this is shortened before it is measured, so that a megabyte of text costs
// no more than a short one.
constexpr qsizetype longestCellText = 200;
const QColor outOfRangeInk(200, 0, 0);
// The known-good boards named in the PDF: beyond this many characters the line is shortened.
constexpr qsizetype longestKnownGoodLine = 2000;

struct Column {
    const char* heading;
    qreal share; // of the page's width
};
constexpr std::array<Column, 6> columns{{
    {"Pin", 0.06},
    {"Expected", 0.12},
    {"Range", 0.25},
    {"Reading", 0.17},
    {"Verdict", 0.12},
    {"Source", 0.28},
}};
constexpr std::size_t verdictColumn = 4;

// Control characters become their visible pictures (U+2400 and on), so that nothing typed vanishes;
// a text longer than `longest` is shortened, ending in an ellipsis.
QString printable(const std::u16string& text, qsizetype longest = longestCellText) {
    QString shown = exactly(std::u16string_view(text).substr(0, static_cast<std::size_t>(longest)));
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    if (text.size() > static_cast<std::size_t>(longest))
        shown += QChar(0x2026);
    return shown;
}

// A word of a caption that names a component: a designator ("IC302") or the number of one after it
// ("303"), with the comma of a list.
bool namesAComponent(QString word) {
    if (word.endsWith(u','))
        word.chop(1);
    qsizetype letters = 0;
    while (letters < word.size() && word[letters].isUpper())
        ++letters;
    return letters < word.size() &&
           std::all_of(word.cbegin() + letters, word.cend(), [](QChar c) { return c.isDigit(); });
}

// A table's heading names its component once: the frame's caption where it is the component's own
// and begins with it; else the component, and of a caption naming others too, the words after those
// names ("IC303 Power Regulators" of the frame "IC302, 303 Power Regulators").
QString headingOf(const PointGroup& group) {
    const QString designator = latin1(group.designator);
    const QString caption = latin1(group.frameCaption);
    const bool shared =
        std::count_if(pointGroups.begin(), pointGroups.end(),
                      [&group](const PointGroup& other) { return other.frame == group.frame; }) > 1;
    if (!shared)
        return caption.startsWith(designator) ? caption : designator + QStringLiteral(" (") + caption + u')';
    QStringList words = caption.split(u' ', Qt::SkipEmptyParts);
    qsizetype named = 0;
    while (named < words.size() && namesAComponent(words[named]))
        ++named;
    return (QStringList{designator} + words.mid(named)).join(u' ');
}

QFont pointFont(qreal points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

class PageWriter {
public:
    PageWriter(const Report& report, QPagedPaintDevice& device)
        : report_(report)
        , device_(device)
        , painter_(&device) {
        const qreal dotsPerMillimetre = device.logicalDpiX() / 25.4;
        const qreal margin = marginMillimetres * dotsPerMillimetre;
        page_ = QRectF(margin, margin, device.width() - 2 * margin, device.height() - 2 * margin);
        painter_.setFont(pointFont(bodyPoints));
        rowHeight_ = QFontMetricsF(painter_.font(), &device).height() * 1.4;
    }

    // False when the device could not take the pages.
    bool write() {
        if (!painter_.isActive())
            return false;
        heading();
        for (const ComponentTable& table : report_.components)
            component(table);
        ensureRoom(2 * rowHeight_);
        y_ += rowHeight_ * 0.5;
        wrapped(fromUtf8(summaryLine(report_)), pointFont(bodyPoints, true));
        unpowered();
        notes();
        return painter_.end();
    }

private:
    void heading() {
        y_ = page_.top();
        line(fromUtf8(reportTitle), pointFont(titlePoints, true));
        // The date comes first and whole; a reference too long for the rest of the line is shortened.
        const QFont font = pointFont(bodyPoints);
        const QFontMetricsF metrics(font, &device_);
        const QString date = fromUtf8(report_.dateTime) + QStringLiteral("    ");
        const QString reference = metrics.elidedText(printable(report_.reference), Qt::ElideRight,
                                                     page_.width() - metrics.horizontalAdvance(date));
        line(date + reference, font);
        y_ += rowHeight_ * 0.5;
    }

    void ensureRoom(qreal height) {
        if (y_ + height <= page_.bottom())
            return;
        device_.newPage();
        heading();
    }

    void line(const QString& text, const QFont& font, const QColor& ink = Qt::black) {
        painter_.setFont(font);
        const qreal height = QFontMetricsF(font, &device_).height() * 1.4;
        painter_.setPen(ink);
        painter_.drawText(QRectF(page_.left(), y_, page_.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        y_ += height;
    }

    // The unpowered readings and the comparison with known-good boards, pin by pin, after the tables
    // that the document's readings fill; only when there are any.
    void unpowered() {
        std::vector<QString> pins;
        for (const ComponentTable& table : report_.components) {
            for (const ReportRow& row : table.rows) {
                QStringList readings;
                if (!row.diode.empty())
                    readings << QStringLiteral("diode %1 (%2)")
                                    .arg(printable(row.diode),
                                         printable(fromUtf8(row.diodeSource).toStdU16String()));
                if (!row.resistance.empty())
                    readings << QStringLiteral("resistance %1 (%2)")
                                    .arg(printable(row.resistance),
                                         printable(fromUtf8(row.resistanceSource).toStdU16String()));
                const std::string comparisons = comparisonsInOneLine(row);
                if (readings.isEmpty() && comparisons.empty())
                    continue;
                QString text =
                    latin1(row.point->pinName()) + QStringLiteral(": ") + readings.join(QStringLiteral(", "));
                if (!comparisons.empty())
                    text += (readings.isEmpty() ? QString() : QStringLiteral(". ")) + fromUtf8(comparisons);
                pins.push_back(text);
            }
        }
        if (pins.empty() && report_.knownGoodInWords.empty())
            return;
        ensureRoom(rowHeight_ * 4);
        y_ += rowHeight_ * 0.5;
        line(QStringLiteral("Unpowered readings and known-good boards"), pointFont(captionPoints, true));
        wrapped(report_.knownGoodInWords.empty()
                    ? QStringLiteral("known good: none")
                    : printable(fromUtf8(report_.knownGoodInWords).toStdU16String(), longestKnownGoodLine));
        for (const QString& text : pins)
            wrapped(text);
    }

    // The board's note and each pin's, whole, wrapped to the page's width; only when there are any.
    void notes() {
        std::vector<std::pair<QString, const std::u16string*>> notes;
        if (!report_.boardNote.empty())
            notes.emplace_back(QStringLiteral("Board"), &report_.boardNote);
        for (const ComponentTable& table : report_.components)
            for (const ReportRow& row : table.rows)
                if (!row.note.empty())
                    notes.emplace_back(latin1(row.point->pinName()), &row.note);
        if (notes.empty())
            return;
        ensureRoom(rowHeight_ * 4);
        y_ += rowHeight_ * 0.5;
        line(QStringLiteral("Notes"), pointFont(captionPoints, true));
        for (const auto& [whose, note] : notes)
            wrapped(whose + QStringLiteral(": ") + printable(*note, static_cast<qsizetype>(longestNote)));
    }

    // A text over as many lines as it needs, moved to the next page whole when it does not fit.
    void wrapped(const QString& text, const QFont& font = pointFont(bodyPoints)) {
        QTextLayout layout(text, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        qreal height = 0;
        for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
            next.setLineWidth(page_.width());
            next.setPosition(QPointF(0, 0));
            height += next.height();
            lines.push_back(next);
        }
        layout.endLayout();
        ensureRoom(height);
        painter_.setPen(Qt::black);
        for (const QTextLine& textLine : lines) {
            ensureRoom(textLine.height());
            textLine.draw(&painter_, QPointF(page_.left(), y_));
            y_ += textLine.height();
        }
        y_ += rowHeight_ * 0.25;
    }

    void component(const ComponentTable& table) {
        // A table is never split: it moves to the next page whole.
        ensureRoom(rowHeight_ * (static_cast<qreal>(table.rows.size()) + 3));
        line(headingOf(*table.group), pointFont(captionPoints, true));
        std::array<QString, columns.size()> headings;
        for (std::size_t i = 0; i < columns.size(); ++i)
            headings[i] = latin1(columns[i].heading);
        row(headings, Qt::black, true);
        for (const ReportRow& reportRow : table.rows) {
            const MeasurementPoint& point = *reportRow.point;
            const bool measured = reportRow.verdict != Verdict::NotMeasured;
            row({QString::number(point.pin), latin1(point.valueLabel), fromUtf8(rangeInWords(point.rule)),
                 printable(reportRow.reading),
                 measured ? fromUtf8(verdictInWords(reportRow.verdict)) : QString(),
                 printable(fromUtf8(reportRow.source).toStdU16String())},
                statusOf(reportRow.verdict) == ReadingStatus::OutOfRange ? outOfRangeInk : QColor(Qt::black),
                false);
        }
        y_ += rowHeight_ * 0.5;
    }

    void row(const std::array<QString, columns.size()>& cells, const QColor& verdictInk, bool isHeading) {
        const QFont font = pointFont(bodyPoints, isHeading);
        painter_.setFont(font);
        const QFontMetricsF metrics(font, &device_);
        qreal x = page_.left();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const qreal width = page_.width() * columns[i].share;
            const qreal textWidth = width - metrics.averageCharWidth();
            painter_.setPen(i == verdictColumn ? verdictInk : QColor(Qt::black));
            painter_.drawText(QRectF(x, y_, textWidth, rowHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(cells[i], Qt::ElideRight, textWidth));
            x += width;
        }
        painter_.setPen(QPen(QColor(160, 160, 160), 0));
        painter_.drawLine(QPointF(page_.left(), y_ + rowHeight_), QPointF(page_.right(), y_ + rowHeight_));
        y_ += rowHeight_;
    }

    const Report& report_;
    QPagedPaintDevice& device_;
    QPainter painter_;
    QRectF page_;
    qreal rowHeight_ = 0;
    qreal y_ = 0;
};

} // namespace

bool paintReport(const Report& report, QPagedPaintDevice& device) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    PageWriter writer(report, device);
    return writer.write();
}

QString defaultReportName(const QString& reference, const QDateTime& when) {
    const QString safe = fromUtf8(fileNameSafe(reference.toStdU16String()));
    return QStringLiteral("harnvik-report-%1%2.pdf")
        .arg(safe.isEmpty() ? QString() : safe + u'-', when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

ReportTarget reportTarget(const QString& typed, ReportFormat selectedFilter) {
    const QString suffix = QFileInfo(typed).suffix().toLower();
    if (suffix == QStringLiteral("pdf"))
        return {typed, ReportFormat::Pdf};
    if (suffix == QStringLiteral("csv"))
        return {typed, ReportFormat::Csv};
    return {typed + (selectedFilter == ReportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".pdf")),
            selectedFilter};
}

QString writeReport(const Report& report, const ReportTarget& target) {
    QByteArray bytes;
    if (target.format == ReportFormat::Csv) {
        const std::string csv = reportCsv(report);
        bytes = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(fromUtf8(reportTitle));
        pdf.setCreator(QStringLiteral("Harnvik"));
        paintReport(report, pdf);
    }
    return writeWhole(bytes, target.path);
}

QString writeWhole(const QByteArray& bytes, const QString& path) {
    const auto problem = [&path](const QString& reason) {
        return QStringLiteral("The report could not be saved to %1: %2.").arg(isolated(path), reason);
    };
    // As Open reads nothing but a regular file, Save replaces nothing else.
    if (const QString refused = notARegularFile(path); !refused.isEmpty())
        return problem(refused);
    // Unbuffered, every write reaches QSaveFile's own check: a buffered one that fails only when the
    // buffer is flushed on closing would not stop commit() from putting a cut-off file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return problem(file.errorString());
    if (!writeAll(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return problem(reason);
    }
    if (!file.commit())
        return problem(file.errorString());
    const QString unsynced = syncFolderOf(path);
    if (!unsynced.isEmpty())
        return QStringLiteral("The report was saved to %1, but the disk did not confirm its name (%2).")
            .arg(isolated(path), unsynced);
    return {};
}

bool writeAll(QIODevice& device, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace harnvik::report
