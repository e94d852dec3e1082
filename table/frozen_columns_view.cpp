#include "table/frozen_columns_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace harnvik::table {

FrozenColumnsView::FrozenColumnsView(int frozenColumns, QWidget* parent)
    : QTableView(parent)
    , frozenColumns_(frozenColumns)
    , frozen_(new QTableView(this)) {
    frozen_->setObjectName(QStringLiteral("frozenColumns"));
    // A click in it gives the keyboard to the table; Tab never stops in it.
    frozen_->setFocusPolicy(Qt::ClickFocus);
    frozen_->setFocusProxy(this);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->verticalHeader()->hide();
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setEditTriggers(NoEditTriggers);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSortIndicatorShown(true);
    frozen_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Scrolled by the pixel, so that both views stay level with each other at any row height.
    for (QTableView* view : {static_cast<QTableView*>(this), frozen_}) {
        view->setHorizontalScrollMode(ScrollPerPixel);
        view->setVerticalScrollMode(ScrollPerPixel);
    }
    viewport()->stackUnder(frozen_);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column < frozenColumns_) {
            frozen_->setColumnWidth(column, width);
            placeFrozen();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, frozen_,
            [this](int row, int, int height) { frozen_->setRowHeight(row, height); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    // The frozen headings sort as the table's, and each shows the other's order.
    QHeaderView* frozenHeader = frozen_->horizontalHeader();
    connect(frozenHeader, &QHeaderView::sortIndicatorChanged, horizontalHeader(),
            &QHeaderView::setSortIndicator);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, frozenHeader,
            &QHeaderView::setSortIndicator);
    frozenHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frozenHeader, &QWidget::customContextMenuRequested, this, [this, frozenHeader](const QPoint& at) {
        emit horizontalHeader()->customContextMenuRequested(
            horizontalHeader()->mapFromGlobal(frozenHeader->mapToGlobal(at)));
    });
}

void FrozenColumnsView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    showOnlyFrozenColumns();
    placeFrozen();
}

void FrozenColumnsView::showOnlyFrozenColumns() {
    if (model() == nullptr)
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        frozen_->setColumnHidden(column, column >= frozenColumns_);
        if (column < frozenColumns_)
            frozen_->setColumnWidth(column, columnWidth(column));
    }
}

int FrozenColumnsView::frozenWidth() const {
    int width = 0;
    for (int column = 0; column < frozenColumns_; ++column)
        if (!isColumnHidden(column))
            width += columnWidth(column);
    return width;
}

// The frozen view over the left of the header and the viewport, as high as both.
void FrozenColumnsView::placeFrozen() {
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setSelectionMode(selectionMode());
    frozen_->setWordWrap(wordWrap());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    const QRect shown = viewport()->geometry();
    const int top = horizontalHeader()->isHidden() ? shown.top() : horizontalHeader()->geometry().top();
    frozen_->setGeometry(shown.left(), top, std::min(frozenWidth(), shown.width()), shown.bottom() - top + 1);
}

void FrozenColumnsView::fitRowsToText() {
    // The cells hold one line each: the first row's is every row's.
    const int height = model() != nullptr && model()->rowCount() > 0 ? sizeHintForRow(0) : 0;
    if (height <= 0)
        return;
    for (QHeaderView* rows : {verticalHeader(), frozen_->verticalHeader()}) {
        rows->setMinimumSectionSize(height);
        rows->setDefaultSectionSize(height);
    }
}

void FrozenColumnsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // A frozen column is always in view: only the rows scroll for it.
    if (index.column() < frozenColumns_) {
        horizontalScrollBar()->setValue(across);
        return;
    }
    // Nor is a cell beside them hidden under them.
    const int hidden = frozenWidth() - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

void FrozenColumnsView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozen();
}

void FrozenColumnsView::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozen();
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_frozen_columns_view.cpp"
