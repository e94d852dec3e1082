#pragma once

#include <QTableView>

namespace harnvik::table {

// A table whose first columns stay in view while it scrolls right: a second view of the same model
// and selection lies over the left of the viewport, showing those columns alone, and scrolls up and
// down with the table. A click in it chooses the row as a click in the table does; its headings sort
// and offer the header's context menu as the table's own; the keyboard stays in the table.
class FrozenColumnsView : public QTableView {
    Q_OBJECT
public:
    FrozenColumnsView(int frozenColumns, QWidget* parent);

    void setModel(QAbstractItemModel* model) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Every row as tall as one line of its text, in both views.
    void fitRowsToText();
    // The width of the columns kept in view.
    int frozenWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    void placeFrozen();
    void showOnlyFrozenColumns();

    int frozenColumns_;
    QTableView* frozen_;
};

} // namespace harnvik::table
