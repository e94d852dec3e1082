#pragma once

#include "guide/board_model.h"
#include "guide/reading_kind.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <cstdint>
#include <string_view>

namespace harnvik {
class Board;
} // namespace harnvik

namespace harnvik::table {

enum class Column : std::uint8_t {
    Component,
    Pin,
    Expected,
    Reading,
    Verdict,
    Source,
    Time,
    KnownGood,
    Deviation,
    Comparison,
    KnownGoodBoards,
    Spread,
    Diode,
    DiodeSource,
    DiodeTime,
    DiodeKnownGood,
    Resistance,
    ResistanceSource,
    ResistanceTime,
    ResistanceKnownGood,
    Note,
};

struct ColumnRow {
    Column column;
    std::string_view heading;
    // What the column's readings are, under its heading: the kind, and whether the board is powered.
    std::string_view powerState; // UTF-8, lines apart; empty for a column of no kind
    ReadingKind kind;            // of the readings the column shows or compares
    int widthInCharacters;       // as first shown; the note takes what is left
    bool shownByDefault;         // the others are chosen from the header's context menu
};

// The table's columns, left to right, in the order of the Column enumeration. The known good value,
// its deviation, the boards and their spread are the DC reading's; the unpowered readings' own
// comparisons are in their cells' tooltips, and every kind's in the comparison column.
inline constexpr std::array<ColumnRow, 21> columns{{
    {Column::Component, "Component", "", ReadingKind::DcVolts, 10, true},
    {Column::Pin, "Pin", "", ReadingKind::DcVolts, 4, true},
    {Column::Expected, "Expected", "", ReadingKind::DcVolts, 21, true},
    {Column::Reading, "Reading", "DC V, powered", ReadingKind::DcVolts, 13, true},
    {Column::Verdict, "Verdict", "", ReadingKind::DcVolts, 13, true},
    {Column::Source, "Source", "", ReadingKind::DcVolts, 14, false},
    {Column::Time, "Time", "", ReadingKind::DcVolts, 19, false},
    {Column::KnownGood, "Known good", "DC V, powered", ReadingKind::DcVolts, 13, true},
    {Column::Deviation, "Deviation", "DC V, powered", ReadingKind::DcVolts, 17, true},
    {Column::Comparison, "Comparison", "", ReadingKind::DcVolts, 46, true},
    {Column::KnownGoodBoards, "Boards", "known good, DC", ReadingKind::DcVolts, 14, false},
    {Column::Spread, "Spread", "known good, DC", ReadingKind::DcVolts, 14, false},
    {Column::Diode, "Diode", "diode V, unpowered:\nred probe on ground", ReadingKind::Diode, 20, true},
    {Column::DiodeSource, "Diode source", "", ReadingKind::Diode, 14, false},
    {Column::DiodeTime, "Diode time", "", ReadingKind::Diode, 19, false},
    {Column::DiodeKnownGood, "Known good diode", "diode V, unpowered", ReadingKind::Diode, 18, false},
    {Column::Resistance, "Resistance", "resistance to ground,\nunpowered", ReadingKind::Resistance, 20, true},
    {Column::ResistanceSource, "Resistance source", "", ReadingKind::Resistance, 14, false},
    {Column::ResistanceTime, "Resistance time", "", ReadingKind::Resistance, 19, false},
    {Column::ResistanceKnownGood, "Known good resistance", "resistance to ground,\nunpowered",
     ReadingKind::Resistance, 22, false},
    {Column::Note, "Note", "", ReadingKind::DcVolts, 24, true},
}};
static_assert(columns.size() == 21);

constexpr int columnIndex(Column column) {
    return static_cast<int>(column);
}

constexpr const ColumnRow& columnRow(Column column) {
    return columns.at(static_cast<std::size_t>(column));
}

// Each row where its column's number points.
constexpr bool columnsInOrder() {
    for (std::size_t at = 0; at < columns.size(); ++at)
        if (static_cast<std::size_t>(columns.at(at).column) != at)
            return false;
    return true;
}
static_assert(columnsInOrder());

inline constexpr std::string_view noReadingWords = "not a reading";

// Beyond Qt's roles: what a column sorts by (numbers as numbers, times in time's order) and the
// row's verdict, for the filter.
inline constexpr int sortKeyRole = Qt::UserRole;
inline constexpr int verdictRole = Qt::UserRole + 1;
// Whether a cell's reading differs from the known-good boards, which its amber shows.
inline constexpr int differsRole = Qt::UserRole + 2;

// The board as a table, one row per pin in tab order. Each pin's note and unpowered readings are
// edited in their cells. A changed reading or note changes its own row only, as the board signals
// it; new known-good boards change every row. A reading that differs from the known-good boards is
// said so in words and tinted amber, beside the document's verdict, which it never changes.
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
    QVariant displayed(const MeasurementPoint& point, Column column) const;
    QVariant toolTip(const MeasurementPoint& point, Column column) const;
    bool differs(const MeasurementPoint& point, Column column) const;
    void allRowsChanged();

    Board& board_;
};

// Which pins the table shows.
enum class PinFilter : std::uint8_t { All, OutOfRange, NotMeasured, DiffersFromKnownGood };

struct PinFilterRow {
    PinFilter filter;
    std::string_view words;
};

// The filter's choices, in the order of the PinFilter enumeration.
inline constexpr std::array<PinFilterRow, 4> pinFilters{{
    {PinFilter::All, "all pins"},
    {PinFilter::OutOfRange, "out of range"},
    {PinFilter::NotMeasured, "not measured"},
    {PinFilter::DiffersFromKnownGood, "differ from the known-good boards"},
}};
static_assert(pinFilters.size() == 4);

// The table's rows sorted by any column and filtered: "out of range" is every red pin, a reading
// outside its range or a text that is no reading; "differ" every pin with a reading of any kind
// off the known-good boards.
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
