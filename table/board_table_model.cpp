/*
 * Presents each measurement point as one row of a Qt table model, in the order of
 * measurementPoints, with the columns of the columns table. Each cell is read from the Board's
 * model when it is asked for. Board signals become dataChanged for one row or for all rows. Only
 * the note and the unpowered reading columns take edits, and these go back through the Board,
 * whose change signals then refresh the row. BoardTableRows sits in front, sorting by sortKeyRole
 * (or by parsed readings in the reading columns) and filtering on verdictRole and differsRole.
 */
#include "table/board_table_model.h"

#include "core/board.h"
#include "core/text.h"
#include "guide/kind_reading.h"
#include "guide/known_good.h"
#include "guide/reading_check.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace harnvik::table {

namespace {

// Tints behind the verdict's words, light enough that the words stay readable on them.
const QColor inRangeTint(0xC8, 0xF0, 0xC8);
// This red marks both an out-of-range verdict and an unpowered text that is no reading.
const QColor outOfRangeTint(0xF8, 0xC0, 0xC0);
// Behind a reading that differs from the known-good boards: neither the document's green nor its red.
const QColor differsTint(0xFF, 0xD8, 0x80);

// Local and readable; empty when the time is not known.
QString timeInWords(std::int64_t takenAtMs) {
    // A time of zero is taken as not known. The C locale keeps the month abbreviations the same
    // whatever the system's language, while the time shown is in the local time zone.
    if (takenAtMs == 0)
        return {};
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(takenAtMs),
                                 QStringLiteral("d MMM yyyy HH:mm:ss"));
}

// "-0.42 V (-11.7 %)": the reading less the known-good value, and that in % of it. Within the kind's
// absolute limit, the known-good value near zero or the deviation within it, a % says nothing
// ("-0.001 V (-33.3 %)" on a ground pin): the deviation is given in its unit alone.
QString deviationInWords(ReadingKind kind, const Comparison& comparison, const KindValue& known) {
    // Without a deviation, for example when there is nothing to compare with, the cell stays
    // empty.
    if (!comparison.deviationHalfMicros)
        return {};
    const std::int64_t deviation = *comparison.deviationHalfMicros;
    // The sign is written here, so a deviation of zero gets none.
    QString words = (deviation < 0   ? QStringLiteral("-")
                     : deviation > 0 ? QStringLiteral("+")
                                     : QString()) +
                    fromUtf8(differenceInWords(kind, deviation));
    // floorMicro is doubled to match the half-micro units of the values. A % is added only when
    // the comparison has one and both the known-good value and the deviation exceed this limit.
    const std::int64_t absoluteLimit = 2 * rowOf(kind).knownGood.floorMicro;
    if (comparison.deviationPercent && std::llabs(known.halfMicros) > absoluteLimit &&
        std::llabs(deviation) > absoluteLimit)
        words += QStringLiteral(" (%1)").arg(fromUtf8(percentInWords(*comparison.deviationPercent)));
    return words;
}

// A text in an unpowered reading's cell that is no reading of its kind.
bool isNoReading(ReadingKind kind, const std::u16string& text) {
    // An empty text is a pin not measured, not a text that is no reading.
    return !text.empty() && !parseKindReading(kind, text);
}

bool isUnpowered(Column column) {
    return column == Column::Diode || column == Column::Resistance;
}

// Readings by their value (open above every value), then the texts that are no reading, then the
// pins not measured. The field's by the document's own reading of a text.
auto readingOrder(ReadingKind kind, const QString& text) {
    // The tuple compares field by field. Group 0 holds readings, ordered by value; group 1 holds
    // open readings; group 2 holds texts that are no reading, ordered by their text; group 3 holds
    // empty cells. Ascending, the empty cells therefore come last.
    const std::u16string units = text.toStdU16String();
    const auto notAReading = std::tuple(text.isEmpty() ? 3 : 2, 0.0, text);
    // DC volts are parsed by parseReading, which has no open group, and ordered by thousandths.
    // Half a thousandth is added when digits go beyond them, so such a reading sorts just above
    // the same thousandths written short. Negative readings are negated.
    if (kind == ReadingKind::DcVolts) {
        const std::optional<Reading> reading = parseReading(units);
        if (!reading)
            return notAReading;
        const double magnitude =
            static_cast<double>(reading->thousandths) + (reading->beyondThousandths ? 0.5 : 0.0);
        return std::tuple(0, reading->negative ? -magnitude : magnitude, QString());
    }
    const std::optional<KindValue> reading = parseKindReading(kind, units);
    if (!reading)
        return notAReading;
    // Other kinds sort by halfMicros, and an open reading goes above every value.
    return std::tuple(reading->open ? 1 : 0, static_cast<double>(reading->halfMicros), QString());
}

} // namespace

// A change to one pin redoes that pin's row; clearing the board or changing the known-good set
// redoes every row.
BoardTableModel::BoardTableModel(Board& board, QObject* parent)
    : QAbstractTableModel(parent)
    , board_(board) {
    connect(&board_, &Board::readingChanged, this, &BoardTableModel::rowChanged);
    connect(&board_, &Board::noteChanged, this, &BoardTableModel::rowChanged);
    // The kind is dropped because the whole row is redone, which covers the reading's own column
    // and the comparison columns.
    connect(&board_, &Board::unpoweredChanged, this,
            [this](const MeasurementPoint& point, ReadingKind) { rowChanged(point); });
    connect(&board_, &Board::cleared, this, &BoardTableModel::allRowsChanged);
    connect(&board_, &Board::knownGoodChanged, this, &BoardTableModel::allRowsChanged);
}

const MeasurementPoint& BoardTableModel::pointAt(int row) {
    // Row numbers are indices into measurementPoints, with no check here; data() checks the index
    // before calling this.
    return measurementPoints[static_cast<std::size_t>(row)];
}

int BoardTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(measurementPoints.size());
}

int BoardTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant BoardTableModel::displayed(const MeasurementPoint& point, Column column) const {
    // The bare text of a cell: its display and edit value and, in most columns, its sort key. kind
    // and known are read for every column but used only by the known-good, deviation and unpowered
    // columns.
    const BoardModel& model = board_.model();
    const PinEntry& entry = model.entry(point);
    const ReadingKind kind = columnRow(column).kind;
    const std::optional<KnownGoodValue>& known = model.knownGood().value(point, kind);
    switch (column) {
    case Column::Component:
        return latin1(point.group().designator);
    case Column::Pin:
        return QString::number(point.pin);
    case Column::Expected:
        return fromUtf8(rangeInWords(point.rule));
    case Column::Reading:
        return exactly(entry.reading);
    case Column::Verdict:
        return fromUtf8(verdictInWords(model.verdictOf(point)));
    case Column::Source:
        return fromUtf8(sourceInWords(entry));
    case Column::Time:
        return timeInWords(entry.takenAtMs);
    case Column::KnownGood:
    case Column::DiodeKnownGood:
    case Column::ResistanceKnownGood:
        // Empty when the known-good set holds no value for this pin and kind.
        return known ? fromUtf8(valueInWords(kind, known->median)) : QString();
    case Column::Deviation: {
        const std::optional<Comparison> comparison = model.comparisonOf(point, kind);
        // Needs both a comparison and a known-good value; the deviation is set against the
        // known-good median.
        return comparison && known ? deviationInWords(kind, *comparison, known->median) : QString();
    }
    case Column::Comparison: {
        QStringList differing;
        QStringList compared;
        QStringList notReadings;
        // For each kind: a non-empty text that does not parse is listed as no reading (DC volts
        // are left out of that check), and a kind with a comparison is listed as compared, and as
        // differing when it does not agree. With one kind differing, the cell shows the marker
        // with that kind's name in parentheses; "agrees…" is shown only when no compared kind
        // differs.
        for (const ReadingKindRow& row : readingKinds) {
            const std::u16string& text = model.textOf(point, row.kind);
            if (row.kind != ReadingKind::DcVolts && !text.empty() && !parseKindReading(row.kind, text))
                notReadings << fromUtf8(row.name) + QStringLiteral(": ") + latin1(noReadingWords);
            if (const std::optional<Comparison> comparison = model.comparisonOf(point, row.kind)) {
                compared << fromUtf8(row.name);
                if (!comparison->agrees)
                    differing << fromUtf8(row.name);
            }
        }
        QStringList words;
        if (!differing.isEmpty())
            words << latin1(differsMarker) + QStringLiteral(" (") + differing.join(QStringLiteral(", ")) +
                         QLatin1Char(')');
        else if (!compared.isEmpty())
            words << QStringLiteral("agrees with the known-good boards");
        // Empty when nothing was compared and every text reads.
        return (words + notReadings).join(QStringLiteral("; "));
    }
    case Column::KnownGoodBoards:
        return known ? QString::number(known->boards) : QString();
    case Column::Spread:
        return known ? fromUtf8(spreadInWords(kind, known->spread)) : QString();
    case Column::Diode:
    case Column::Resistance:
        return exactly(model.textOf(point, kind));
    case Column::DiodeSource:
    case Column::ResistanceSource:
        // The unpowered entry of the column's kind is dereferenced without a check; its source and
        // time are shown as the reading's are.
        return fromUtf8(sourceInWords(*entry.unpowered(kind)));
    case Column::DiodeTime:
    case Column::ResistanceTime:
        return timeInWords(entry.unpowered(kind)->takenAtMs);
    case Column::Note:
        break;
    }
    // Column::Note breaks out of the switch to reach this line.
    return exactly(entry.note);
}

// A long text is cut by its cell; its tooltip holds the whole of it. An unpowered reading's also
// says how it compares, or that it is no reading; the comparison column's says each kind's words.
QVariant BoardTableModel::toolTip(const MeasurementPoint& point, Column column) const {
    const BoardModel& model = board_.model();
    // The reading and note tooltips repeat the whole text that the cell may cut.
    if (column == Column::Reading || column == Column::Note)
        return displayed(point, column);
    if (isUnpowered(column)) {
        const ReadingKind kind = columnRow(column).kind;
        const std::u16string& text = model.textOf(point, kind);
        // An empty unpowered cell has no tooltip.
        if (text.empty())
            return {};
        if (isNoReading(kind, text))
            return exactly(text) + QStringLiteral("\n") + latin1(noReadingWords);
        const std::string words = comparisonInWords(model.knownGood(), point, kind, text);
        // No words from comparisonInWords means there are no known-good values for this kind.
        if (words.empty())
            return exactly(text) + QStringLiteral("\nno known-good boards to compare with");
        return exactly(text) + QLatin1Char('\n') + fromUtf8(words) +
               (differs(point, column) ? QStringLiteral(": ") + latin1(differsMarker) : QString());
    }
    if (column == Column::Comparison) {
        // One line per kind that has comparison words; no tooltip when none has.
        QStringList lines;
        for (const ReadingKindRow& row : readingKinds) {
            const std::string words =
                comparisonInWords(model.knownGood(), point, row.kind, model.textOf(point, row.kind));
            if (!words.empty())
                lines << fromUtf8(row.name) + QStringLiteral(": ") + fromUtf8(words);
        }
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    return {};
}

// Whether the cell shows a reading, or a comparison, that differs from the known-good boards.
bool BoardTableModel::differs(const MeasurementPoint& point, Column column) const {
    // The known-good, deviation and unpowered columns follow their own kind. The comparison column
    // differs when any kind does, and every other column never differs, so it never gets the amber
    // tint.
    const BoardModel& model = board_.model();
    const auto kindDiffers = [&](ReadingKind kind) {
        const std::optional<Comparison> comparison = model.comparisonOf(point, kind);
        return comparison && !comparison->agrees;
    };
    switch (column) {
    case Column::KnownGood:
    case Column::Deviation:
    case Column::Diode:
    case Column::DiodeKnownGood:
    case Column::Resistance:
    case Column::ResistanceKnownGood:
        return kindDiffers(columnRow(column).kind);
    case Column::Comparison:
        return std::ranges::any_of(readingKinds,
                                   [&](const ReadingKindRow& row) { return kindDiffers(row.kind); });
    default:
        return false;
    }
}

QVariant BoardTableModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes past the rows or columns before pointAt uses the row.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const MeasurementPoint& point = pointAt(index.row());
    const PinEntry& entry = board_.model().entry(point);
    const Verdict verdict = board_.model().verdictOf(point);
    const auto column = static_cast<Column>(index.column());
    // An unpowered text that is no reading is marked so in its cell, and red, as the guide's field
    // of such a text is; its editor holds the text alone.
    const bool noReading =
        isUnpowered(column) &&
        isNoReading(columnRow(column).kind, board_.model().textOf(point, columnRow(column).kind));
    switch (role) {
    case Qt::DisplayRole:
        // The display adds the no-reading words in parentheses, while EditRole gives the text
        // alone, both for the editor and for lessThan.
        if (noReading)
            return displayed(point, column).toString() + QStringLiteral(" (") + latin1(noReadingWords) +
                   QLatin1Char(')');
        return displayed(point, column);
    case Qt::EditRole:
        return displayed(point, column);
    case Qt::ToolTipRole:
        return toolTip(point, column);
    case Qt::AccessibleTextRole:
        // Amber alone says nothing to a screen reader.
        if (differs(point, column) && column != Column::Comparison)
            return displayed(point, column).toString() + QStringLiteral(", ") + latin1(differsMarker);
        return {};
    case Qt::BackgroundRole:
        // Amber wins over red, and red wins over the verdict's tint. Only the Verdict column is
        // tinted by the verdict, and not for a pin not measured.
        if (differs(point, column))
            return QBrush(differsTint);
        if (noReading)
            return QBrush(outOfRangeTint);
        if (column != Column::Verdict || verdict == Verdict::NotMeasured)
            return {};
        return QBrush(verdict == Verdict::InRange ? inRangeTint : outOfRangeTint);
    case Qt::ForegroundRole:
        // Black is set on exactly the cells that get a tint above, so their words stay readable on
        // it in a dark palette too.
        if ((column == Column::Verdict && verdict != Verdict::NotMeasured) || differs(point, column) ||
            noReading)
            return QBrush(Qt::black); // on the tint, whatever the palette
        return {};
    case sortKeyRole:
        // These columns sort as numbers: pin 10 after pin 9, times by milliseconds, the verdict by
        // its enum value. Any other column falls back to its text, which the proxy compares
        // without case.
        switch (column) {
        case Column::Pin:
            return point.pin;
        case Column::Time:
            return static_cast<qlonglong>(entry.takenAtMs);
        case Column::DiodeTime:
        case Column::ResistanceTime:
            return static_cast<qlonglong>(entry.unpowered(columnRow(column).kind)->takenAtMs);
        case Column::Verdict:
            return static_cast<int>(verdict);
        case Column::KnownGoodBoards: {
            // The board count and the deviation sort by the DC volts kind alone.
            const std::optional<KnownGoodValue>& known =
                board_.model().knownGood().value(point, ReadingKind::DcVolts);
            return known ? known->boards : 0;
        }
        case Column::Deviation: {
            // The largest deviations first when descending; none below every deviation.
            const std::optional<Comparison> comparison =
                board_.model().comparisonOf(point, ReadingKind::DcVolts);
            // -1.0 puts pins without a percentage below every absolute deviation, since none is
            // below zero.
            return comparison && comparison->deviationPercent ? std::abs(*comparison->deviationPercent)
                                                              : -1.0;
        }
        default:
            return displayed(point, column);
        }
    case verdictRole:
        // The same for every column, so the proxy reads it from column 0.
        return static_cast<int>(verdict);
    case differsRole:
        return differs(point, column);
    default:
        return {};
    }
}

QVariant BoardTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles keep the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnRow& row = columns[static_cast<std::size_t>(section)];
    // A column without a power state shows its heading alone, in both roles.
    if (row.powerState.empty())
        return latin1(row.heading);
    // The power state under the heading; in the tooltip, on one line.
    QString state = fromUtf8(row.powerState);
    if (role == Qt::ToolTipRole)
        state.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return latin1(row.heading) + (role == Qt::ToolTipRole ? QStringLiteral(": ") : QStringLiteral("\n")) +
           state;
}

Qt::ItemFlags BoardTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the note and the unpowered reading columns are editable.
    if (index.isValid() &&
        (index.column() == columnIndex(Column::Note) || isUnpowered(static_cast<Column>(index.column()))))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool BoardTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refuses what flags() does not allow. The row is redrawn by the Board's noteChanged or
    // unpoweredChanged, connected in the constructor, and not by this method; it returns true once
    // the Board has been told.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const auto column = static_cast<Column>(index.column());
    if (column == Column::Note)
        board_.setNote(pointAt(index.row()), value.toString());
    else
        board_.typeUnpowered(pointAt(index.row()), columnRow(column).kind, value.toString());
    return true;
}

void BoardTableModel::rowChanged(const MeasurementPoint& point) {
    // The row is the point's index, which must match its position in measurementPoints. The whole
    // row changes because the verdict and comparison columns depend on more than one cell.
    const int row = static_cast<int>(point.index());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BoardTableModel::allRowsChanged() {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

BoardTableRows::BoardTableRows(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // Sorting uses sortKeyRole, so the model decides what each column sorts by; keys given as text
    // compare without case.
    setSortRole(sortKeyRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void BoardTableRows::setFilter(PinFilter filter) {
    // Setting the same filter again does not refilter.
    if (filter == filter_)
        return;
    filter_ = filter;
    invalidateFilter();
}

bool BoardTableRows::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // DiffersFromKnownGood reads differsRole from the comparison column, which is true when any
    // kind differs. The verdict filters read verdictRole from column 0. The last filter keeps pins
    // out of range and pins whose text is no reading.
    if (filter_ == PinFilter::All)
        return true;
    if (filter_ == PinFilter::DiffersFromKnownGood)
        return sourceModel()
            ->index(sourceRow, columnIndex(Column::Comparison), sourceParent)
            .data(differsRole)
            .toBool();
    const auto verdict =
        static_cast<Verdict>(sourceModel()->index(sourceRow, 0, sourceParent).data(verdictRole).toInt());
    if (filter_ == PinFilter::NotMeasured)
        return verdict == Verdict::NotMeasured;
    return verdict == Verdict::OutOfRange || verdict == Verdict::NotAReading;
}

bool BoardTableRows::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto column = static_cast<Column>(left.column());
    // The reading and unpowered columns compare their EditRole text by readingOrder, so the added
    // no-reading words play no part; every other column goes by sortKeyRole.
    if (column != Column::Reading && !isUnpowered(column))
        return QSortFilterProxyModel::lessThan(left, right);
    const ReadingKind kind = columnRow(column).kind;
    return readingOrder(kind, left.data(Qt::EditRole).toString()) <
           readingOrder(kind, right.data(Qt::EditRole).toString());
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board_table_model.cpp"
