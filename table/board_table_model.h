#pragma once

#include "guide/board_model.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <cstdint>
#include <string_view>

namespace harnvik {
class Board;
} // namespace harnvik

namespace harnvik::table {

enum class Column : std::uint8_t { Component, Pin, Expected, Reading, Verdict, Source, Time, Note };

struct ColumnRow {
    Column column;
    std::string_view heading;
    int widthInCharacters; // as first shown; the note takes what is left
};

// The table's columns, left to right, in the order of the Column enumeration.
inline constexpr std::array<ColumnRow, 8> columns{{
    {Column::Component, "Component", 10},
    {Column::Pin, "Pin", 4},
    {Column::Expected, "Expected", 21},
    {Column::Reading, "Reading", 9},
    {Column::Verdict, "Verdict", 13},
    {Column::Source, "Source", 14},
    {Column::Time, "Time", 19},
    {Column::Note, "Note", 24},
}};
static_assert(columns.size() == 8);

constexpr int columnIndex(Column column) {
    return static_cast<int>(column);
}

// Beyond Qt's roles: what a column sorts by (numbers as numbers, times in time's order) and the
// row's verdict, for the filter.
inline constexpr int sortKeyRole = Qt::UserRole;
inline constexpr int verdictRole = Qt::UserRole + 1;

// The board as a table, one row per pin in tab order. Each pin's note is edited in its cell. A
// changed reading or note changes its own row only, as the board signals it.
class BoardTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BoardTableModel(Board& board, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The pin of a row of this model.
    static const MeasurementPoint& pointAt(int row);

private:
    void rowChanged(const MeasurementPoint& point);
    void allRowsChanged();

    Board& board_;
};

// Which pins the table shows.
enum class PinFilter : std::uint8_t { All, OutOfRange, NotMeasured };

struct PinFilterRow {
    PinFilter filter;
    std::string_view words;
};

// The filter's choices, in the order of the PinFilter enumeration.
inline constexpr std::array<PinFilterRow, 3> pinFilters{{
    {PinFilter::All, "all pins"},
    {PinFilter::OutOfRange, "out of range"},
    {PinFilter::NotMeasured, "not measured"},
}};
static_assert(pinFilters.size() == 3);

// The table's rows sorted by any column and filtered: "out of range" is every red pin, a reading
// outside its range or a text that is no reading.
class BoardTableRows : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit BoardTableRows(QObject* parent = nullptr);

    PinFilter filter() const { return filter_; }
    void setFilter(PinFilter filter);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    PinFilter filter_ = PinFilter::All;
};

} // namespace harnvik::table
