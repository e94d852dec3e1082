#include "meter/meter_window.h"

#include "guide/reading_check.h"
#include "meter/capture.h"
#include "meter/capture_flow.h"
#include "meter/capture_key.h"
#include "meter/capture_tones.h"
#include "meter/device_chooser.h"
#include "meter/fitted_label.h"
#include "meter/meter_session.h"
#include "meter/practice_meter.h"
#include "meter/sigrok_listings.h"
#include "window/latin1.h"
#include "window/main_window.h"
#include "window/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace harnvik::meter {

namespace {

constexpr int refreshIntervalMs = 100;
constexpr int gapToGuide = 8;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "IC503 pin 7, expected between 2.8 V and 4.3 V"
QString describeTarget(const MeasurementPoint& point) {
    return QStringLiteral("%1 pin %2, expected %3")
        .arg(latin1(point.group().designator))
        .arg(point.pin)
        .arg(QString::fromStdString(rangeInWords(point.rule)));
}

// "live" exactly when a capture would look at the reading.
QString ageText(qint64 ageMs, bool live, qint64 liveForMs) {
    if (ageMs < 0)
        return QStringLiteral("no reading yet");
    if (live)
        return QStringLiteral("live");
    if (ageMs < liveForMs)
        return QStringLiteral("no longer live");
    return QStringLiteral("no reading for %1 s").arg(ageMs / 1000);
}

} // namespace

MeterWindow::MeterWindow(MainWindow& guide)
    : QWidget(&guide, Qt::Tool)
    , guide_(guide)
    , session_(new MeterSession(this))
    , refreshTimer_(new QTimer(this))
    , practice_(new PracticeMeter(guide, this)) {
    setObjectName(QStringLiteral("MeterWindow"));
    setWindowTitle(QStringLiteral("Harnvik - Meter"));
    session_->setInProgramMeter(practice_);
    buildControls();
    buildCaptureControls();

    connect(session_, &MeterSession::stateChanged, this, &MeterWindow::showStatus);
    // The last capture's message belongs to the board just cleared.
    connect(&guide_, &MainWindow::readingsCleared, this, [this] { message_->setFullText({}); });
    refreshTimer_->setInterval(refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &MeterWindow::refresh);
    connect(this, &MeterWindow::captureEnded, this, &MeterWindow::playTone);
    showStatus();
}

MeterWindow::~MeterWindow() = default;

void MeterWindow::buildControls() {
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1StringView(name));
        return widget;
    };
    chooser_ = new DeviceChooser(*session_, practice_->device(), this);
    connect(chooser_, &DeviceChooser::connectRequested, this, &MeterWindow::connectTo);
    connect(chooser_, &DeviceChooser::said, this, &MeterWindow::say);

    // Texts the meter, sigrok-cli or a capture write: plain text, in lines of their own that never
    // grow, so that no control moves under the pointer when one of them changes.
    model_ = new FittedLabel(1, this); // the meter names itself: never markup
    named(model_, "model");
    status_ = new FittedLabel(3, this);
    named(status_, "status");
    reading_ = new FittedLabel(1, this);
    named(reading_, "reading");
    QFont large = reading_->font();
    large.setPixelSize(32);
    large.setBold(true);
    reading_->setFont(large);
    reading_->setFullText(QStringLiteral("–"));
    age_ = new FittedLabel(1, this);
    named(age_, "age");
    target_ = new FittedLabel(2, this);
    named(target_, "target");
    target_->setAutoFillBackground(true);
    target_->setMargin(4);
    target_->keepHeight();
    captureButton_ = new QPushButton(QStringLiteral("Capture (F2)"), this);
    named(captureButton_, "capture");
    message_ = new FittedLabel(2, this);
    named(message_, "message");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addWidget(model_);
    layout->addWidget(status_);
    layout->addWidget(reading_);
    layout->addWidget(age_);
    layout->addWidget(target_);
    layout->addWidget(captureButton_);
    layout->addWidget(buildSoundControl());
    layout->addWidget(message_);
    layout->addStretch();
    setFixedWidth(340);

    connect(captureButton_, &QPushButton::clicked, this, &MeterWindow::capture);
}

bool MeterWindow::connectsAtStart() {
    return Settings::connectAtStart();
}

void MeterWindow::connectTo(const QString& device) {
    if (device.trimmed().isEmpty()) {
        say(QStringLiteral("Choose a driver and a port, or type a device, then Connect."));
        return;
    }
    chooser_->setDevice(device.trimmed());
    message_->setFullText({});
    session_->connectTo(chooser_->device());
}

void MeterWindow::capture() {
    captureKeyProblem_->setFullText({}); // a refused key is old news by the next capture
    flow_->captureKeyPressed();
}

void MeterWindow::cancelCapture() {
    flow_->cancel();
}

void MeterWindow::say(const QString& message) {
    message_->setFullText(message);
}

// "Sound", on unless turned off, and remembered, with a word beside it when there is no sound: in
// a line of its own, so that it neither hides nor is hidden by what a capture says. The tones load
// while the window is up, ahead of the first capture; with Sound off nothing of them runs.
QWidget* MeterWindow::buildSoundControl() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    sound_ = new QCheckBox(QStringLiteral("&Sound"), row);
    sound_->setObjectName(QStringLiteral("sound"));
    sound_->setToolTip(QStringLiteral("A tone for each capture: high in range, two low out of range, "
                                      "lowest when nothing was entered."));
    sound_->setChecked(Settings::sound());
    noSound_ = new FittedLabel(1, row);
    noSound_->setObjectName(QStringLiteral("noSound"));
    layout->addWidget(sound_);
    layout->addWidget(noSound_, 1);
    connect(sound_, &QCheckBox::toggled, this, [this](bool on) {
        Settings::setSound(on);
        if (on && isVisible())
            loadTones();
        else
            unloadTones();
    });
    return row;
}

void MeterWindow::loadTones() {
    if (tones_ != nullptr)
        return;
    tones_ = new CaptureTones(this);
    connect(tones_, &CaptureTones::soundChanged, noSound_, [this](bool hasSound) {
        noSound_->setFullText(hasSound ? QString() : QStringLiteral("No sound: no sound server answers."));
    });
}

void MeterWindow::unloadTones() {
    delete tones_;
    tones_ = nullptr;
    noSound_->setFullText({});
}

void MeterWindow::playTone(CaptureTone tone) {
    if (sound_->isChecked() && tones_ != nullptr)
        tones_->play(tone);
}

void MeterWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTimer_->start();
    refresh();
    if (sound_->isChecked())
        loadTones();
    chooser_->listOnce();
}

void MeterWindow::closeEvent(QCloseEvent* event) {
    refreshTimer_->stop();
    session_->disconnectMeter();
    unloadTones();
    QWidget::closeEvent(event);
}

void MeterWindow::showStatus() {
    const MeterSession& session = *session_;
    model_->setFullText(session.model().isEmpty() ? QString() : QStringLiteral("Meter: ") + session.model());
    const bool practising =
        session.state() != MeterSession::State::Disconnected && session.device() == practice_->device();
    QString status;
    switch (session.state()) {
    case MeterSession::State::Disconnected:
        status = QStringLiteral("Not connected.");
        break;
    case MeterSession::State::Connecting:
        status = session.problem().isEmpty() ? QStringLiteral("Connecting to %1…").arg(session.device())
                                             : session.problem() + QStringLiteral("\nReconnecting…");
        break;
    case MeterSession::State::Measuring:
        status = practising ? QStringLiteral("A practice meter, not an instrument: it measures nothing. "
                                             "Its probe follows the selected pin.")
                            : QStringLiteral("Connected to %1.").arg(session.device());
        break;
    case MeterSession::State::Reconnecting:
        status = session.problem() + QStringLiteral("\nReconnecting…");
        break;
    }
    status_->setFullText(status);
    refresh();
}

// The latest reading, greyed once it is no longer live: in black digits an old value would pass
// for what the probe touches now.
void MeterWindow::showReading() {
    const std::optional<MeterLine>& latest = session_->latest();
    const bool live = session_->hasFreshReading();
    reading_->setFullText(latest ? fromUtf8(latest->display) : QStringLiteral("–"));
    reading_->setEnabled(live);
    age_->setFullText(ageText(session_->readingAgeMs(), live, session_->liveForMs()));
}

void MeterWindow::refresh() {
    showReading();
    const std::optional<MeterLine>& latest = session_->latest();

    const MeasurementPoint* point = guide_.selectedPoint();
    target_->setFullText(point != nullptr ? describeTarget(*point) : QStringLiteral("No pin selected"));
    ReadingStatus verdict = ReadingStatus::Blank;
    if (point != nullptr) {
        const CaptureResult result = captureFrom(latest, session_->hasFreshReading());
        if (!result.refusal)
            verdict = checkReading(point->rule, QString::fromStdString(result.text).toStdU16String());
    }
    QPalette palette = target_->palette();
    palette.setColor(QPalette::Window, guide_.colourOf(colourOf(verdict)));
    target_->setPalette(palette);
    showCaptureState();
}

void MeterWindow::placeBesideGuide() {
    adjustSize();
    const QRect guide = guide_.frameGeometry();
    const QRect screen = guide_.screen()->availableGeometry();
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

// The capture flow's controls: steadiness beside the reading's age, hands-free capture and the
// capture key, below the message.
void MeterWindow::buildCaptureControls() {
    flow_ = new CaptureFlow(guide_, *session_, this);
    connect(flow_, &CaptureFlow::said, this, &MeterWindow::say);
    connect(flow_, &CaptureFlow::captureEnded, this, &MeterWindow::captureEnded);
    connect(flow_, &CaptureFlow::captureEnded, this, [this] { captureKeyProblem_->setFullText({}); });
    connect(flow_, &CaptureFlow::waitingChanged, this, &MeterWindow::captureWaitingChanged);
    // The reading is shown as it arrives, not at the next tick of the refresh.
    connect(session_, &MeterSession::readingReceived, this, &MeterWindow::refresh);

    steadiness_ = new FittedLabel(1, this);
    steadiness_->setObjectName(QStringLiteral("steadiness"));
    steadiness_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    handsFree_ = new QCheckBox(QStringLiteral("Capture steady readings by themselves"), this);
    handsFree_->setObjectName(QStringLiteral("handsFree"));
    handsFree_->setChecked(Settings::handsFree());
    flow_->setHandsFree(handsFree_->isChecked());
    handsFreeHint_ = new FittedLabel(1, this);
    handsFreeHint_->setObjectName(QStringLiteral("handsFreeHint"));
    captureKey_ = new QKeySequenceEdit(this);
    captureKey_->setObjectName(QStringLiteral("captureKey"));
    captureKeyProblem_ = new FittedLabel(2, this);
    captureKeyProblem_->setObjectName(QStringLiteral("captureKeyProblem"));

    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    auto* ageRow = new QHBoxLayout;
    layout->insertLayout(layout->indexOf(age_), ageRow);
    ageRow->addWidget(age_, 1);
    ageRow->addWidget(steadiness_, 1);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Capture key:"), this));
    keyRow->addWidget(captureKey_);
    int at = layout->indexOf(message_) + 1;
    for (QWidget* widget : {static_cast<QWidget*>(handsFree_), static_cast<QWidget*>(handsFreeHint_)})
        layout->insertWidget(at++, widget);
    layout->insertLayout(at++, keyRow);
    layout->insertWidget(at, captureKeyProblem_);

    connect(handsFree_, &QCheckBox::toggled, this, [this](bool on) {
        Settings::setHandsFree(on);
        flow_->setHandsFree(on);
        showCaptureState();
    });
    new FirstKeyCombination(*captureKey_, [this](const QKeySequence& key) { chooseCaptureKey(key); });
}

void MeterWindow::setCaptureAction(QAction* action, const QString& startNotice) {
    captureAction_ = action;
    const QSignalBlocker quiet(captureKey_);
    captureKey_->setKeySequence(action->shortcut());
    captureKeyProblem_->setFullText(startNotice);
    showCaptureState();
}

// One key combination: the first the technician presses, unless it is refused.
void MeterWindow::chooseCaptureKey(const QKeySequence& typed) {
    if (typed.isEmpty() || captureAction_ == nullptr)
        return;
    const QKeySequence key(typed[0]);
    const QString problem = captureKeyProblem(key, shortcutsTaken({&guide_, this}, captureAction_));
    captureKeyProblem_->setFullText(problem);
    if (problem.isEmpty()) {
        captureAction_->setShortcut(key);
        rememberCaptureKey(key);
    }
    const QSignalBlocker quiet(captureKey_);
    captureKey_->setKeySequence(captureAction_->shortcut());
    showCaptureState();
}

void MeterWindow::showCaptureState() {
    if (flow_ == nullptr)
        return;
    const QString keyName = captureAction_ != nullptr
                                ? captureAction_->shortcut().toString(QKeySequence::NativeText)
                                : QStringLiteral("F2");
    captureButton_->setText(QStringLiteral("Capture (%1)").arg(keyName));
    steadiness_->setFullText(flow_->steadiness());
    handsFreeHint_->setFullText(flow_->handsFreeHint(keyName));
}

MeterController::MeterController(MainWindow& guide)
    : QObject(&guide)
    , guide_(guide) {
    auto* separator = new QAction(&guide);
    separator->setSeparator(true);
    guide.addAction(separator);
    auto* meter = new QAction(QStringLiteral("Meter…"), &guide);
    meter->setObjectName(QStringLiteral("meterAction"));
    meter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(meter, &QAction::triggered, this, [this] { open(true); });
    auto* capture = new QAction(QStringLiteral("Capture the meter's reading"), &guide);
    capture->setObjectName(QStringLiteral("captureAction"));
    connect(capture, &QAction::triggered, this, [this] { open(false).capture(); });
    capture_ = capture;
    // Enabled only while a capture waits, so that Esc keeps its meaning everywhere else.
    cancelCapture_ = new QAction(QStringLiteral("Cancel the waiting capture"), &guide);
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
    guide.setContextMenuPolicy(Qt::ActionsContextMenu);
    guide.installEventFilter(this);
    // Checked against every shortcut the guide has by now, the meter's own included.
    RememberedCaptureKey remembered = rememberedCaptureKey(shortcutsTaken({&guide}, capture));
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
    const QString device = Settings::lastDevice();
    if (!device.trimmed().isEmpty())
        connectAtStart(device);
}

MeterWindow& MeterController::open(bool activate) {
    if (window_ == nullptr) {
        window_ = new MeterWindow(guide_);
        // One action in both windows: two shortcuts on one key would be ambiguous, and Qt would
        // fire neither.
        window_->addAction(capture_);
        window_->addAction(cancelCapture_);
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

bool MeterController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &guide_ && event->type() == QEvent::Close && window_ != nullptr)
        window_->close();
    return QObject::eventFilter(watched, event);
}

} // namespace harnvik::meter

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_meter_window.cpp"
