#include "window/main_window.h"

#include "core/colours.h"
#include "core/keys.h"
#include "core/text.h"
#include "guide/known_good.h"
#include "guide/limits.h"
#include "guide/pin_prompt.h"
#include "guide/reading_check.h"
#include "guide/refresh_tick.h"
#include "window/application.h"
#include "window/layout.h"
#include "window/picture_area.h"
#include "window/picture_sizes.h"
#include "window/window_guide.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace harnvik {

namespace {

constexpr int refreshIntervalMs = 100;
constexpr auto componentSidePicture = ":/assets/board-component-side.png";
constexpr auto undersidePicture = ":/assets/board-underside.png";

QRect pixels(layout::TwipRect twips) {
    const layout::PixelRect r = layout::toPixels(twips);
    return {r.left, r.top, r.width, r.height};
}

QString titleText() {
    return QStringLiteral(" Harnvik - Brevatine") + QString(117, u' ') + QStringLiteral("v1.0");
}

// Qt decodes an icon's files as they are added: that is done on another thread while the window is
// built, and the icon is made of the decoded images.
std::vector<QImage> decodeIconImages() {
    std::vector<QImage> images{QImage(QStringLiteral(":/assets/icon.png"))};
    for (const int size : pictures::largerIconSizes)
        images.emplace_back(QStringLiteral(":/assets/icons/harnvik-%1.png").arg(size));
    return images;
}

QIcon iconOf(const std::vector<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QString pinPicturePath(const MeasurementPoint& point) {
    return QStringLiteral(":/assets/pins/%1.png").arg(latin1(point.field()));
}

QLabel* makeLabel(QWidget* parent, int number, const QString& caption, QRect geometry) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

void ReadingField::focusInEvent(QFocusEvent* event) {
    StartShowingLineEdit::focusInEvent(event);
    // The window coming back to the front, or a menu closing, returns the focus to the same field:
    // that is no new choice of pin, and the hovered pin stays selected.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit pinSelected();
}

void ReadingField::mouseMoveEvent(QMouseEvent* event) {
    StartShowingLineEdit::mouseMoveEvent(event);
    emit pinSelected();
}

// The fields follow each other in the focus chain; after the last, Enter leaves the focus where it is.
void ReadingField::keyPressEvent(QKeyEvent* event) {
    StartShowingLineEdit::keyPressEvent(event);
    if (isPlainEnter(*event) && qobject_cast<ReadingField*>(nextInFocusChain()) != nullptr)
        focusNextChild();
}

MainWindow::MainWindow(Board& board, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , board_(&board) {
    setObjectName(latin1(layout::windowName));
    asGuide_ = new WindowGuide(*this);
    setWindowTitle(titleText());
    iconImages_ = std::async(std::launch::async, decodeIconImages);
    resize(pixels(layout::clientArea).size());

    buildPictures();
    buildFrames();
    buildLabels();
    setFocusOrder();
    componentSide_->setFocus();
    showPrompt(*this, board_->model().selected());
    connect(board_, &Board::selectionChanged, this,
            [this](const MeasurementPoint* point) { showPrompt(*this, point); });
    connect(board_, &Board::readingChanged, this, &MainWindow::showReading);
    connect(board_, &Board::cleared, this, &MainWindow::showCleared);
    connect(board_, &Board::knownGoodChanged, this, [this] {
        for (const MeasurementPoint& point : measurementPoints)
            describeReading(point);
    });

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(latin1(layout::refreshTimerName));
    refreshTimer_->setInterval(refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refreshTick(board_->model(), *this); });
    refreshTimer_->start();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (iconImages_.valid())
        setWindowIcon(iconOf(iconImages_.get()));
    QWidget::showEvent(event);
}

// A window's position is that of its frame, so the title bar lies at or below the point placed.
void MainWindow::showCentred(int othersRunning) {
    move(placeAfterOthers(screen()->availableGeometry(), frameGeometry().size(), othersRunning));
    show();
}

void MainWindow::buildPictures() {
    const auto makeArea = [this](const layout::PictureAreaLayout& area, const QString& path) {
        auto* picture = new PictureArea(this, path);
        picture->setObjectName(latin1(area.name));
        picture->setGeometry(pixels(area.rect));
        return picture;
    };
    componentSide_ = makeArea(layout::componentSide, latin1(componentSidePicture));
    componentSide_->decodeAhead(PictureArea::scaleFor(devicePixelRatio()));
    undersideIC503_ = makeArea(layout::undersideIC503, latin1(undersidePicture));
    undersideIC521_ = makeArea(layout::undersideIC521, latin1(undersidePicture));
    undersideIC503_->hide();
    undersideIC521_->hide();

    for (const PointGroup& group : pointGroups) {
        PictureArea* view = group.boxView == BoardView::UndersideIC503   ? undersideIC503_
                            : group.boxView == BoardView::UndersideIC521 ? undersideIC521_
                                                                         : componentSide_;
        auto* box = new HighlightBox(view);
        box->setObjectName(latin1(group.box));
        box->setGeometry(pixels(layout::boxOf(group.component).rect)
                             .translated(layout::pictureBorderPixels, layout::pictureBorderPixels));
        box->hide();
        boxes_[static_cast<std::size_t>(group.component)] = box;
    }

    pinPictureBackground_ = makeArea(layout::pinPictureBackground, QString());
    for (const MeasurementPoint& point : measurementPoints) {
        PictureArea* area = makeArea({point.pinPicture(), layout::pinPictureArea}, pinPicturePath(point));
        area->hide();
        pinPictures_[point.index()] = area;
    }
}

void MainWindow::buildFrames() {
    for (const layout::FrameLayout& frameLayout : layout::frames) {
        const auto holder = std::ranges::find(pointGroups, frameLayout.frame, &PointGroup::frame);
        auto* frame = new QGroupBox(latin1(holder->frameCaption), this);
        frame->setObjectName(latin1(frameLayout.frame));
        frame->setGeometry(pixels(frameLayout.rect));

        const layout::RowColumns& columns = frameLayout.columns;
        std::size_t row = 0;
        for (const MeasurementPoint& point : measurementPoints) {
            if (point.group().frame != frameLayout.frame)
                continue;
            const int top = layout::rowPitch * static_cast<int>(row + 1);
            const int pinLabelWidth =
                point.pin >= 10 ? columns.pinLabelWidthTwoDigits : columns.pinLabelWidth;
            makeLabel(frame, frameLayout.pinLabels[row], latin1(point.pinLabel()),
                      pixels({columns.pinLabelLeft, top, pinLabelWidth, layout::labelHeight}));
            makeLabel(frame, frameLayout.valueLabels[row], latin1(point.valueLabel),
                      pixels({columns.valueLabelLeft, top, frameLayout.valueLabelWidths[row],
                              layout::labelHeight}));

            auto* field = new ReadingField(frame);
            field->setObjectName(latin1(point.field()));
            field->setGeometry(pixels({columns.fieldLeft, top, columns.fieldWidth, layout::fieldHeight}));
            field->setMaxLength(static_cast<int>(longestReading));
            field->setMouseTracking(true);
            // Typing over a captured reading makes it a typed one.
            connect(field, &QLineEdit::textEdited, this, [this, &point](const QString& text) {
                if (!showingBoard_) {
                    const QScopedValueRollback taking(takingFromField_, true);
                    board_->type(point, text);
                }
            });
            connect(field, &QLineEdit::textChanged, this, [this, &point](const QString& text) {
                takeText(point, text);
                describeReading(point);
            });
            field->setAccessibleName(latin1(point.pinName()));
            connect(field, &ReadingField::pinSelected, this, [this, &point] { board_->select(&point); });
            fields_[point.index()] = field;
            describeReading(point);
            ++row;
        }
    }
}

void MainWindow::buildLabels() {
    for (const layout::LabelLayout& labelLayout : {layout::promptLine, layout::note}) {
        auto* label = new QLabel(latin1(labelLayout.caption), this);
        label->setObjectName(latin1(labelLayout.name));
        label->setGeometry(pixels(labelLayout.rect));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (labelLayout.name == layout::promptLine.name)
            prompt_ = label;
    }
    prompt_->setFont(promptFont());
}

// The component side first, then the fields in tab order, then the area behind the pin pictures and
// whatever pictures are showing.
void MainWindow::setFocusOrder() {
    QWidget* previous = componentSide_;
    const auto append = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (ReadingField* field : fields_)
        append(field);
    append(pinPictureBackground_);
    append(undersideIC503_);
    append(undersideIC521_);
    for (PictureArea* area : pinPictures_)
        append(area);
}

// The verdict in words beside the colour, for whoever cannot tell red from green and for screen
// readers: "3.9 V: in range (expected between 2.8 V and 4.3 V)". It changes with the text only.
void MainWindow::describeReading(const MeasurementPoint& point) {
    constexpr qsizetype longestShown = 40;
    ReadingField* field = fields_[point.index()];
    const QString reading = field->text();
    const Verdict verdict = board_->model().verdictOf(point);
    const QString expectation = QStringLiteral("(expected %1)").arg(fromUtf8(rangeInWords(point.rule)));
    QString description;
    if (reading.isEmpty()) {
        description = QStringLiteral("not measured ") + expectation;
    } else {
        const QString shown =
            reading.size() > longestShown ? reading.left(longestShown) + QChar(0x2026) : reading;
        description = QStringLiteral("%1: %2 %3").arg(shown, latin1(verdictInWords(verdict)), expectation);
        const std::string knownGood = comparisonInWords(board_->model().knownGood(), point,
                                                        ReadingKind::DcVolts, board_->model().reading(point));
        if (!knownGood.empty()) {
            description += QStringLiteral("; ") + fromUtf8(knownGood);
            // Beyond the limit: said in the words of the board table and the report.
            const std::optional<Comparison> comparison =
                board_->model().comparisonOf(point, ReadingKind::DcVolts);
            if (comparison && !comparison->agrees)
                description += QStringLiteral(", ") + latin1(differsMarker);
        }
    }
    // A tooltip that looks like markup is shown as rich text: such a text is escaped, and shown as typed.
    field->setToolTip(Qt::mightBeRichText(description)
                          ? QStringLiteral("<qt>%1</qt>").arg(description.toHtmlEscaped())
                          : description);
    field->setAccessibleDescription(description);
    QAccessibleEvent changed(field, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

// A text the board has not had yet: set by a program rather than typed (Qt tells of an edit before
// the change it makes, so an edit has reached the board already). The source stays.
void MainWindow::takeText(const MeasurementPoint& point, const QString& text) {
    if (!showingBoard_ && QStringView(board_->model().reading(point)) != text) {
        const QScopedValueRollback taking(takingFromField_, true);
        board_->follow(point, text);
    }
}

void MainWindow::showReading(const MeasurementPoint& point, ReadingChange change) {
    if (takingFromField_)
        return; // the field holds it already
    ReadingField* field = fields_[point.index()];
    const QString reading = exactly(board_->model().reading(point));
    {
        const QScopedValueRollback showing(showingBoard_, true);
        if (change != ReadingChange::Captured) {
            // Put back, or changed on the board by another than this field: no undo history, as kept.
            if (change == ReadingChange::Restored || field->text() != reading)
                field->setText(reading);
            return;
        }
        field->selectAll();
        field->insert(reading); // an edit, which Ctrl+Z takes back
        field->setCursorPosition(0);
    }
    moveOnFrom(point);
}

void MainWindow::moveOnFrom(const MeasurementPoint& point) {
    if (point.index() + 1 == fields_.size())
        return;
    // In a window that is not active the focus event comes only with the next activation, which
    // selects no pin: it is selected here.
    const MeasurementPoint& next = measurementPoints[point.index() + 1];
    fields_[next.index()]->setFocus(Qt::TabFocusReason);
    board_->select(&next);
}

int MainWindow::filledFieldCount() const {
    return static_cast<int>(
        std::ranges::count_if(fields_, [](const ReadingField* field) { return !field->text().isEmpty(); }));
}

// Every field emptied with its undo history, and pin 1 of IC503 selected as a click would.
void MainWindow::showCleared() {
    {
        const QScopedValueRollback showing(showingBoard_, true);
        for (ReadingField* field : fields_)
            field->setText(QString()); // which also forgets what Ctrl+Z could bring back
    }
    const MeasurementPoint& first = measurementPoints.front();
    fields_[first.index()]->setFocus(Qt::MouseFocusReason);
    board_->select(&first); // an inactive window gets the focus event only when activated
}

void MainWindow::selectPin(const MeasurementPoint& point) {
    fields_[point.index()]->setFocus(Qt::MouseFocusReason);
    board_->select(&point); // an inactive window gets the focus event only when activated
}

void MainWindow::setFieldColour(const MeasurementPoint& point, StoredColour colour) {
    ReadingField* field = fields_[point.index()];
    const QColor background = displayedColour(colour);
    QPalette palette = field->palette();
    if (palette.color(QPalette::Base) == background)
        return; // unchanged: no repaint
    palette.setColor(QPalette::Base, background);
    field->setPalette(palette);
}

std::u16string MainWindow::promptCaption() const {
    return prompt_->text().toStdU16String();
}

void MainWindow::setPromptCaption(std::string_view prompt) {
    prompt_->setText(latin1(prompt));
}

void MainWindow::setUndersideVisible(BoardView view, bool visible) {
    (view == BoardView::UndersideIC503 ? undersideIC503_ : undersideIC521_)->setVisible(visible);
}

void MainWindow::setPinPictureVisible(const MeasurementPoint& point, bool visible) {
    pinPictures_[point.index()]->setVisible(visible);
}

void MainWindow::setBoxVisible(const PointGroup& group, bool visible) {
    boxes_[static_cast<std::size_t>(group.component)]->setVisible(visible);
}

} // namespace harnvik

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_main_window.cpp"
