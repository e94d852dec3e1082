#include "meter/meter_window.h"

#include "core/board.h"
#include "core/fitted_label.h"
#include "core/guide.h"
#include "core/settings.h"
#include "meter/capture_controls.h"
#include "meter/capture_key.h"
#include "meter/device_chooser.h"
#include "meter/meter_session.h"
#include "meter/meter_status.h"
#include "meter/practice_meter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace harnvik::meter {

namespace {

constexpr int refreshIntervalMs = 100;
constexpr int gapToGuide = 8;

} // namespace

MeterWindow::MeterWindow(Guide& guide, Board& board)
    : QWidget(guide.dialogParent(), Qt::Tool)
    , guide_(guide)
    , board_(board)
    , session_(new MeterSession(this))
    , refreshTimer_(new QTimer(this))
    , practice_(new PracticeMeter(board, this)) {
    setObjectName(QStringLiteral("MeterWindow"));
    setWindowTitle(QStringLiteral("Harnvik - Meter"));
    session_->setInProgramMeter(practice_);
    chooser_ = new DeviceChooser(*session_, practice_->device(), this);
    status_ = new MeterStatus(board_, *session_, practice_->device(), *this);
    controls_ = new CaptureControls(guide_, board_, *session_, *this);
    placeControls();

    connect(chooser_, &DeviceChooser::connectRequested, this, &MeterWindow::connectTo);
    connect(chooser_, &DeviceChooser::said, status_, &MeterStatus::say);
    status_->say(chooser_->rememberedRefusal());
    connect(controls_, &CaptureControls::said, status_, &MeterStatus::say);
    connect(controls_, &CaptureControls::steadinessChanged, status_, &MeterStatus::showSteadiness);
    connect(controls_, &CaptureControls::captureEnded, this, &MeterWindow::captureEnded);
    connect(controls_, &CaptureControls::waitingChanged, this, &MeterWindow::captureWaitingChanged);
    // The reading is shown as it arrives, not at the next tick of the refresh.
    connect(session_, &MeterSession::readingReceived, this, &MeterWindow::refresh);
    connect(session_, &MeterSession::stateChanged, this, &MeterWindow::showStatus);
    // The last capture's message belongs to the board just cleared.
    connect(&board_, &Board::cleared, status_, [this] { status_->say({}); });
    refreshTimer_->setInterval(refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &MeterWindow::refresh);
    showStatus();
}

MeterWindow::~MeterWindow() = default;

// The device chosen above what the meter tells; the capture controls where the hand goes after it:
// Capture below the selected pin, the steadiness beside the reading's age, hands-free capture and
// the capture key below the message.
void MeterWindow::placeControls() {
    auto* ageRow = new QHBoxLayout;
    ageRow->addWidget(status_->age(), 1);
    ageRow->addWidget(status_->steadiness(), 1);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Capture key:"), this));
    keyRow->addWidget(controls_->captureKey());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addWidget(status_->model());
    layout->addWidget(status_->status());
    layout->addWidget(status_->reading());
    layout->addLayout(ageRow);
    layout->addWidget(status_->target());
    layout->addWidget(controls_->captureButton());
    layout->addWidget(controls_->soundRow());
    layout->addWidget(status_->message());
    layout->addWidget(controls_->handsFree());
    layout->addWidget(controls_->handsFreeHint());
    layout->addLayout(keyRow);
    layout->addWidget(controls_->captureKeyProblem());
    layout->addStretch();
    setFixedWidth(340);
}

bool MeterWindow::connectsAtStart() {
    return Settings::connectAtStart();
}

void MeterWindow::connectTo(const QString& device) {
    if (device.trimmed().isEmpty()) {
        status_->say(QStringLiteral("Choose a driver and a port, or type a device, then Connect."));
        return;
    }
    // The device line would cut it.
    if (const QString refusal = deviceRefusal(device, QStringLiteral("The device")); !refusal.isEmpty()) {
        status_->say(refusal);
        return;
    }
    chooser_->setDevice(device.trimmed());
    status_->say({});
    session_->connectTo(chooser_->device());
}

void MeterWindow::capture() {
    controls_->capture();
}

void MeterWindow::cancelCapture() {
    controls_->cancel();
}

CaptureFlow& MeterWindow::captureFlow() {
    return controls_->flow();
}

void MeterWindow::setCaptureAction(QAction* action, const QString& startNotice) {
    controls_->setCaptureAction(action, startNotice);
}

void MeterWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTimer_->start();
    refresh();
    controls_->windowShown();
    chooser_->listOnce();
}

void MeterWindow::closeEvent(QCloseEvent* event) {
    refreshTimer_->stop();
    session_->disconnectMeter();
    controls_->windowClosed();
    QWidget::closeEvent(event);
}

void MeterWindow::showStatus() {
    status_->showSession();
    refresh();
}

void MeterWindow::refresh() {
    status_->refresh();
    controls_->showState();
}

void MeterWindow::placeBesideGuide() {
    adjustSize();
    const QRect guide = guide_.frameGeometry();
    const QRect screen = guide_.availableScreenArea();
    const QSize size = frameGeometry().size().expandedTo(sizeHint());
    const QPoint left(guide.left() - gapToGuide - size.width(), guide.top());
    const QPoint above(guide.left(), guide.top() - gapToGuide - size.height());
    const QPoint below(guide.left(), guide.bottom() + 1 + gapToGuide);
    for (const QPoint& place : {left, above, below}) {
        if (screen.contains(QRect(place, size))) {
            move(place);
            return;
        }
    }
    // A small screen: over the board at the screen's left edge, which covers no field.
    move(screen.left(),
         std::clamp(guide.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height())));
}

MeterController::MeterController(Guide& guide, Board& board)
    : QObject(&guide)
    , guide_(guide)
    , board_(board) {
    auto* meter = new QAction(QStringLiteral("Meter…"), this);
    meter->setObjectName(QStringLiteral("meterAction"));
    meter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(meter, &QAction::triggered, this, [this] { open(true); });
    openWindow_ = meter;
    auto* capture = new QAction(QStringLiteral("Capture the meter's reading"), this);
    capture->setObjectName(QStringLiteral("captureAction"));
    connect(capture, &QAction::triggered, this, [this] { open(false).capture(); });
    capture_ = capture;
    // Enabled only while a capture waits, so that Esc keeps its meaning everywhere else.
    cancelCapture_ = new QAction(QStringLiteral("Cancel the waiting capture"), this);
    cancelCapture_->setObjectName(QStringLiteral("cancelCaptureAction"));
    cancelCapture_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelCapture_->setEnabled(false);
    connect(cancelCapture_, &QAction::triggered, this, [this] {
        if (window_ != nullptr)
            window_->cancelCapture();
    });
    for (QAction* action : {meter, capture, cancelCapture_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        guide.addAction(action);
    }
    connect(&guide, &Guide::closing, this, [this] {
        if (window_ != nullptr)
            window_->close();
    });
    // Checked against every shortcut the guide has by now, the meter's own included.
    RememberedCaptureKey remembered = rememberedCaptureKey(shortcutsTaken(guide.actions(), capture));
    capture->setShortcut(remembered.key);
    // A settings file not used leaves no key to refuse: one notice at most.
    startNotice_ = remembered.refusal.isEmpty() ? Settings::problem() : std::move(remembered.refusal);
}

void MeterController::connectAtStart(const QString& device) {
    open(false).connectTo(device);
}

void MeterController::connectAtStartIfChosen() {
    if (!MeterWindow::connectsAtStart())
        return;
    const RememberedDevice remembered = rememberedDevice();
    if (!remembered.refusal.isEmpty())
        open(false); // which says why it does not connect
    else if (!remembered.device.trimmed().isEmpty())
        connectAtStart(remembered.device);
}

void MeterController::addCaptureActionsTo(QWidget& window) const {
    window.addAction(capture_);
    window.addAction(cancelCapture_);
}

MeterWindow& MeterController::open(bool activate) {
    if (window_ == nullptr) {
        window_ = new MeterWindow(guide_, board_);
        // One action in both windows: two shortcuts on one key would be ambiguous, and Qt would
        // fire neither.
        addCaptureActionsTo(*window_);
        window_->setCaptureAction(capture_, std::exchange(startNotice_, {}));
        connect(window_, &MeterWindow::captureWaitingChanged, cancelCapture_, &QAction::setEnabled);
    }
    if (!window_->isVisible()) {
        window_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        window_->placeBesideGuide();
        window_->show();
    }
    if (activate) {
        window_->raise();
        window_->activateWindow();
    }
    return *window_;
}

} // namespace harnvik::meter

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_meter_window.cpp"
