#include "table/board_table_window.h"

#include "core/board.h"
#include "core/fitted_label.h"
#include "core/guide.h"
#include "core/keys.h"
#include "core/text.h"
#include "guide/known_good.h"
#include "guide/limits.h"
#include "guide/pin_count.h"
#include "table/board_table_model.h"
#include "table/frozen_columns_view.h"
#include "table/placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace harnvik::table {

namespace {

// A cell's editor takes no more than its text holds: a note's, or a reading's.
class LimitedDelegate : public QStyledItemDelegate {
public:
    LimitedDelegate(std::size_t longest, QObject* parent)
        : QStyledItemDelegate(parent)
        , longest_(static_cast<int>(longest)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(longest_);
        return editor;
    }

private:
    int longest_;
};

constexpr int smallestRows = 6;
// The known-good boards' warnings shown above the table; the rest are counted, and the first
// warningsInTooltip in its tooltip.
constexpr std::size_t warningsShown = 4;
constexpr std::size_t warningsInTooltip = 40;
// The line of the boards compared with: the first few named, the rest counted, on one line.
constexpr std::size_t boardsNamed = 10;
constexpr int knownGoodLines = 1;
constexpr int smallestWidthInCharacters = 60;
constexpr int statusLines = 1;

} // namespace

BoardTableWindow::BoardTableWindow(Guide& guide, Board& board)
    : QWidget(guide.dialogParent(), Qt::Window)
    , guide_(guide)
    , board_(board)
    , pins_(new BoardTableModel(board, this))
    , rows_(new BoardTableRows(this)) {
    setObjectName(QStringLiteral("boardTable"));
    setWindowTitle(QStringLiteral("Board table \u2014 Harnvik"));
    rows_->setSourceModel(pins_);
    buildControls();

    connect(&board_, &Board::selectionChanged, this, &BoardTableWindow::followSelection);
    connect(&board_, &Board::boardNoteChanged, this, &BoardTableWindow::showBoardNote);
    connect(&board_, &Board::cleared, this, &BoardTableWindow::showBoardNote);
    connect(&board_, &Board::knownGoodChanged, this, &BoardTableWindow::showKnownGood);
    // Every change of a reading, a verdict or a comparison reaches the rows as a change of data.
    connect(pins_, &QAbstractItemModel::dataChanged, this, &BoardTableWindow::showCount);
    showBoardNote();
    showCount();
    showKnownGood();
    followSelection(board_.model().selected());
}

void BoardTableWindow::buildControls() {
    boardNote_ = new QLineEdit(this);
    boardNote_->setObjectName(QStringLiteral("boardNote"));
    boardNote_->setMaxLength(static_cast<int>(longestNote));
    boardNote_->setAccessibleName(QStringLiteral("Board note"));
    connect(boardNote_, &QLineEdit::textEdited, this, &BoardTableWindow::boardNoteEdited);
    auto* noteLabel = new QLabel(QStringLiteral("Board &note:"), this);
    noteLabel->setBuddy(boardNote_);

    knownGood_ = new FittedLabel(knownGoodLines, this);
    knownGood_->setObjectName(QStringLiteral("knownGood"));
    knownGood_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    warnings_ = new QLabel(this);
    warnings_->setObjectName(QStringLiteral("knownGoodWarnings"));
    warnings_->setWordWrap(true);
    warnings_->setTextFormat(Qt::PlainText);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    compare_ = new QPushButton(QStringLiteral("&Compare with known-good boards\u2026"), this);
    compare_->setObjectName(QStringLiteral("compareKnownGood"));
    connect(compare_, &QPushButton::clicked, this, &BoardTableWindow::compareChosen);

    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("pinFilter"));
    for (const PinFilterRow& row : pinFilters)
        filter_->addItem(latin1(row.words));
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int chosen) {
        rows_->setFilter(static_cast<PinFilter>(chosen));
        followSelection(board_.model().selected());
    });
    auto* filterLabel = new QLabel(QStringLiteral("&Show:"), this);
    filterLabel->setBuddy(filter_);

    sortColumn_ = new QComboBox(this);
    sortColumn_->setObjectName(QStringLiteral("sortColumn"));
    sortColumn_->addItem(QStringLiteral("tab order"));
    for (const ColumnRow& column : columns)
        sortColumn_->addItem(latin1(column.heading));
    connect(sortColumn_, &QComboBox::currentIndexChanged, this, &BoardTableWindow::sortChosen);
    auto* sortLabel = new QLabel(QStringLiteral("Sort &by:"), this);
    sortLabel->setBuddy(sortColumn_);
    descending_ = new QCheckBox(QStringLiteral("&Descending"), this);
    descending_->setObjectName(QStringLiteral("sortDescending"));
    connect(descending_, &QCheckBox::toggled, this, &BoardTableWindow::sortChosen);

    view_ = new FrozenColumnsView(columnIndex(Column::Pin) + 1, this);
    view_->setObjectName(QStringLiteral("pins"));
    view_->setAccessibleName(QStringLiteral("Pins"));
    view_->setModel(rows_);
    view_->setItemDelegateForColumn(columnIndex(Column::Note), new LimitedDelegate(longestNote, view_));
    for (const Column unpowered : {Column::Diode, Column::Resistance})
        view_->setItemDelegateForColumn(columnIndex(unpowered), new LimitedDelegate(longestReading, view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked);
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(false); // Tab goes on to the status line; the arrows move between cells
    view_->verticalHeader()->hide();
    view_->fitRowsToText();
    // However small the window, a few rows stay in view below the header.
    view_->setMinimumHeight(view_->verticalHeader()->defaultSectionSize() * smallestRows);
    QHeaderView* header = view_->horizontalHeader();
    header->setStretchLastSection(true);
    // A character of the planned widths is a digit's width, wider than an average letter's: the
    // planned words fit whatever the font.
    const int character = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const ColumnRow& column : columns) {
        const int index = columnIndex(column.column);
        // Words are cut by no column: each is as wide as its heading and its cells' words need,
        // up to twice its width in characters (the comparison and the note take what is left).
        const int planned = column.widthInCharacters * character;
        view_->resizeColumnToContents(index);
        view_->setColumnWidth(index, std::clamp(view_->columnWidth(index), planned, 2 * planned));
        view_->setColumnHidden(index, !column.shownByDefault);
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &BoardTableWindow::chooseColumns);
    // Tab order until a column is chosen; a click on a heading sorts by it as the combo does.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &BoardTableWindow::showSort);
    view_->installEventFilter(this);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(index.flags() & Qt::ItemIsEditable))
            choose(index);
    });

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("pinCount"));
    count_->setAccessibleDescription(QStringLiteral("Pins by verdict"));
    count_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    count_->setFocusPolicy(Qt::TabFocus);

    status_ = new FittedLabel(statusLines, this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setAccessibleDescription(QStringLiteral("Status line"));
    status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    status_->setFocusPolicy(Qt::TabFocus); // a screen reader's user reaches it with Tab

    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(noteLabel);
    noteRow->addWidget(boardNote_, 1);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(filterLabel);
    choiceRow->addWidget(filter_);
    choiceRow->addSpacing(character * 2);
    choiceRow->addWidget(sortLabel);
    choiceRow->addWidget(sortColumn_);
    choiceRow->addWidget(descending_);
    choiceRow->addStretch();
    auto* knownGoodColumn = new QVBoxLayout;
    knownGoodColumn->addWidget(knownGood_);
    knownGoodColumn->addWidget(warnings_);
    auto* knownGoodRow = new QHBoxLayout;
    knownGoodRow->addLayout(knownGoodColumn, 1);
    knownGoodRow->addWidget(compare_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(noteRow);
    layout->addLayout(knownGoodRow);
    layout->addLayout(choiceRow);
    layout->addWidget(view_, 1);
    layout->addWidget(count_);
    layout->addWidget(status_);
}

void BoardTableWindow::say(const QString& words) {
    status_->setFullText(words);
    status_->setAccessibleName(words);
}

void BoardTableWindow::placeBesideGuide() {
    // Before it is first shown the window has no frame yet: the guide's tells how large it will be.
    const QRect guideFrame = guide_.frameGeometry();
    const QMargins frame = guide_.frameMargins();
    // Every column shown and every row whole, with the view's frame and its scroll bars (the one
    // across shows where the room beside the guide is narrower), and the lines above and below it.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    int tableWidth = 2 * view_->frameWidth() + scrollBar;
    for (const ColumnRow& column : columns)
        if (!view_->isColumnHidden(columnIndex(column.column)))
            tableWidth += view_->columnWidth(columnIndex(column.column));
    const int tableHeight = 2 * view_->frameWidth() + view_->horizontalHeader()->sizeHint().height() +
                            view_->verticalHeader()->defaultSectionSize() * pins_->rowCount() + scrollBar;
    const QMargins margins = layout()->contentsMargins();
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize preferred = QSize(tableWidth + margins.left() + margins.right(),
                                  tableHeight + sizeHint().height() - view_->sizeHint().height()) +
                            decoration;
    const int character = fontMetrics().averageCharWidth();
    const QSize smallest =
        minimumSizeHint().expandedTo(QSize(smallestWidthInCharacters * character, 0)) + decoration;
    const QRect place =
        placeBeside(guideFrame, guide_.availableScreenArea(), preferred.expandedTo(smallest), smallest);
    resize(place.size().shrunkBy(frame));
    move(place.topLeft());
}

bool BoardTableWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key the note's editor let through (Enter, ending the edit) is no key on the row.
    if (watched == view_ && event->type() == QEvent::KeyPress && view_->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isPlainEnter(*key)) {
            choose(view_->currentIndex());
            return true;
        }
        // Reaches the table only when F2 is not the capture key, whose shortcut comes first.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            editCell();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BoardTableWindow::choose(const QModelIndex& index) {
    if (!index.isValid())
        return;
    guide_.selectPin(BoardTableModel::pointAt(rows_->mapToSource(index).row()));
}

// The current cell when it can be edited, the row's note otherwise.
void BoardTableWindow::editCell() {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex cell =
        (current.flags() & Qt::ItemIsEditable) ? current : current.siblingAtColumn(columnIndex(Column::Note));
    view_->setCurrentIndex(cell);
    view_->edit(cell);
}

// Every column but the pin's own, each shown or hidden by a tick.
void BoardTableWindow::chooseColumns(const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("columnChooser"));
    for (const ColumnRow& column : columns) {
        if (column.column == Column::Component || column.column == Column::Pin)
            continue;
        const int section = columnIndex(column.column);
        QAction* action = menu.addAction(latin1(column.heading));
        action->setCheckable(true);
        action->setChecked(!view_->isColumnHidden(section));
        connect(action, &QAction::toggled, this,
                [this, section](bool shown) { view_->setColumnHidden(section, !shown); });
    }
    menu.exec(view_->horizontalHeader()->mapToGlobal(at));
}

// The boards compared with, and each pin out of range on them, in words.
void BoardTableWindow::showKnownGood() {
    const KnownGoodSet& set = board_.model().knownGood();
    knownGood_->setFullText(fromUtf8(knownGoodSetInWords(set, boardsNamed)));
    const auto warningsUpTo = [&set](std::size_t most) {
        QStringList lines;
        for (std::size_t at = 0; at < std::min(set.warnings().size(), most); ++at)
            lines << fromUtf8(set.warnings()[at]);
        if (set.warnings().size() > most)
            lines
                << QStringLiteral("and %1 more pins out of range on them").arg(set.warnings().size() - most);
        return lines.join(QLatin1Char('\n'));
    };
    warnings_->setText(warningsUpTo(warningsShown));
    warnings_->setToolTip(warningsUpTo(warningsInTooltip));
    warnings_->setVisible(!set.warnings().empty());
}

void BoardTableWindow::followSelection(const MeasurementPoint* point) {
    if (point == nullptr)
        return;
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
    const QModelIndex row = rows_->mapFromSource(pins_->index(static_cast<int>(point->index()), column));
    if (!row.isValid())
        return; // filtered out
    view_->setCurrentIndex(row);
    view_->scrollTo(row);
}

void BoardTableWindow::sortChosen() {
    // The combo's first entry is the tab order, the board's own.
    view_->horizontalHeader()->setSortIndicator(
        sortColumn_->currentIndex() - 1, descending_->isChecked() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void BoardTableWindow::showSort(int column, Qt::SortOrder order) {
    const QSignalBlocker keepColumn(sortColumn_);
    const QSignalBlocker keepOrder(descending_);
    sortColumn_->setCurrentIndex(column + 1);
    descending_->setChecked(order == Qt::DescendingOrder);
    followSelection(board_.model().selected());
}

void BoardTableWindow::showCount() {
    count_->setText(fromUtf8(pinCountInWords(countPins(board_.model()))));
}

void BoardTableWindow::boardNoteEdited(const QString& text) {
    board_.setBoardNote(text);
    showBoardNote();
}

// The note as kept: a line break pasted shows as the blank it became.
void BoardTableWindow::showBoardNote() {
    const QString kept = exactly(board_.model().boardNote());
    if (boardNote_->text() == kept)
        return;
    const int cursor = boardNote_->cursorPosition();
    boardNote_->setText(kept);
    boardNote_->setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
}

} // namespace harnvik::table

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_board_table_window.cpp"
