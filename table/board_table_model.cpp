#include "table/board_table_model.h"

#include "guide/reading_check.h"
#include "window/board.h"
#include "window/text.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QLocale>

#include <tuple>

namespace harnvik::table {

namespace {

// Tints behind the verdict's words, light enough that the words stay readable on them.
const QColor inRangeTint(0xC8, 0xF0, 0xC8);
const QColor outOfRangeTint(0xF8, 0xC0, 0xC0);

// Local and readable; empty when the time is not known.
QString timeInWords(std::int64_t takenAtMs) {
    if (takenAtMs == 0)
        return {};
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(takenAtMs),
                                 QStringLiteral("d MMM yyyy HH:mm:ss"));
}

QVariant displayed(const MeasurementPoint& point, const PinEntry& entry, Verdict verdict, Column column) {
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
        return fromUtf8(verdictInWords(verdict));
    case Column::Source:
        return fromUtf8(sourceInWords(entry));
    case Column::Time:
        return timeInWords(entry.takenAtMs);
    case Column::Note:
        break;
    }
    return exactly(entry.note);
}

// Readings by their value, then the texts that are no reading, then the pins not measured.
auto readingOrder(const QString& text) {
    const std::u16string units = text.toStdU16String();
    const std::optional<Reading> reading = parseReading(units);
    if (!reading)
        return std::tuple(text.isEmpty() ? 2 : 1, 0.0, text);
    const double magnitude =
        static_cast<double>(reading->thousandths) + (reading->beyondThousandths ? 0.5 : 0.0);
    return std::tuple(0, reading->negative ? -magnitude : magnitude, QString());
}

} // namespace

BoardTableModel::BoardTableModel(Board& board, QObject* parent)
    : QAbstractTableModel(parent)
    , board_(board) {
    connect(&board_, &Board::readingChanged, this, &BoardTableModel::rowChanged);
    connect(&board_, &Board::noteChanged, this, &BoardTableModel::rowChanged);
    connect(&board_, &Board::cleared, this, &BoardTableModel::allRowsChanged);
}

const MeasurementPoint& BoardTableModel::pointAt(int row) {
    return measurementPoints[static_cast<std::size_t>(row)];
}

int BoardTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(measurementPoints.size());
}

int BoardTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant BoardTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const MeasurementPoint& point = pointAt(index.row());
    const PinEntry& entry = board_.model().entry(point);
    const Verdict verdict = board_.model().verdictOf(point);
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayed(point, entry, verdict, column);
    case Qt::ToolTipRole:
        // A long reading or note is cut by its cell; its tooltip holds the whole of it.
        if (column == Column::Reading || column == Column::Note)
            return displayed(point, entry, verdict, column);
        return {};
    case Qt::BackgroundRole:
        if (column != Column::Verdict || verdict == Verdict::NotMeasured)
            return {};
        return QBrush(verdict == Verdict::InRange ? inRangeTint : outOfRangeTint);
    case Qt::ForegroundRole:
        if (column == Column::Verdict && verdict != Verdict::NotMeasured)
            return QBrush(Qt::black); // on the tint, whatever the palette
        return {};
    case sortKeyRole:
        if (column == Column::Pin)
            return point.pin;
        if (column == Column::Time)
            return static_cast<qlonglong>(entry.takenAtMs);
        if (column == Column::Verdict)
            return static_cast<int>(verdict);
        return displayed(point, entry, verdict, column);
    case verdictRole:
        return static_cast<int>(verdict);
    default:
        return {};
    }
}

QVariant BoardTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return latin1(columns[static_cast<std::size_t>(section)].heading);
}

Qt::ItemFlags BoardTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == columnIndex(Column::Note))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool BoardTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() != columnIndex(Column::Note))
        return false;
    board_.setNote(pointAt(index.row()), value.toString());
    return true;
}

void BoardTableModel::rowChanged(const MeasurementPoint& point) {
    const int row = static_cast<int>(point.index());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BoardTableModel::allRowsChanged() {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

BoardTableRows::BoardTableRows(QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSortRole(sortKeyRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void BoardTableRows::setFilter(PinFilter filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    invalidateFilter();
}

bool BoardTableRows::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (filter_ == PinFilter::All)
        return true;
    const auto verdict =
        static_cast<Verdict>(sourceModel()->index(sourceRow, 0, sourceParent).data(verdictRole).toInt());
    if (filter_ == PinFilter::NotMeasured)
        return verdict == Verdict::NotMeasured;
    return verdict == Verdict::OutOfRange || verdict == Verdict::NotAReading;
}

bool BoardTableRows::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.column() != columnIndex(Column::Reading))
        return QSortFilterProxyModel::lessThan(left, right);
    return readingOrder(left.data(Qt::DisplayRole).toString()) <
           readingOrder(right.data(Qt::DisplayRole).toString());
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board_table_model.cpp"
