#include "meter/meter_window.h"

#include "guide/board_model.h"
#include "guide/reading_check.h"
#include "meter/capture.h"
#include "meter/capture_flow.h"
#include "meter/capture_key.h"
#include "meter/capture_tones.h"
#include "meter/fitted_label.h"
#include "meter/meter_session.h"
#include "meter/practice_meter.h"
#include "meter/remembered_flag.h"
#include "meter/sigrok_listings.h"
#include "window/main_window.h"
#include "window/text.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace harnvik::meter {

namespace {

constexpr int refreshIntervalMs = 100;
constexpr int gapToGuide = 8;
constexpr auto lastDeviceKey = "meter/lastDevice";
constexpr auto handsFreeKey = "meter/handsFree";
constexpr auto connectAtStartKey = "meter/connectAtStart";
constexpr auto soundKey = "meter/sound";

// "IC503 pin 7, expected between 2.8 V and 4.3 V"
QString describeTarget(const MeasurementPoint& point) {
    return QStringLiteral("%1 pin %2, expected %3")
        .arg(latin1(point.group().designator))
        .arg(point.pin)
        .arg(fromUtf8(rangeInWords(point.rule)));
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

MeterWindow::MeterWindow(MainWindow& guide, Board& board)
    : QWidget(&guide, Qt::Tool)
    , guide_(guide)
    , board_(board)
    , session_(new MeterSession(this))
    , refreshTimer_(new QTimer(this))
    , practice_(new PracticeMeter(board, this)) {
    setObjectName(QStringLiteral("MeterWindow"));
    setWindowTitle(QStringLiteral("Harnvik - Meter"));
    session_->setInProgramMeter(practice_);
    buildControls();
    buildCaptureControls();
    addPracticeDriver();

    device_->setText(QSettings().value(QLatin1StringView(lastDeviceKey)).toString());
    makeConnectTheDefault();

    connect(session_, &MeterSession::stateChanged, this, &MeterWindow::showStatus);
    // The last capture's message belongs to the board just cleared.
    connect(&board_, &Board::cleared, this, [this] { message_->setFullText({}); });
    refreshTimer_->setInterval(refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &MeterWindow::refresh);
    connect(this, &MeterWindow::captureEnded, this, &MeterWindow::playTone);
    showStatus();
}

// A listing still running must neither outlive the window nor report to its dying controls.
MeterWindow::~MeterWindow() {
    for (QProcess* listing : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        listing->disconnect(this);
        if (listing->state() == QProcess::NotRunning)
            continue;
        killSigrokGroup(*listing);
        listing->waitForFinished(MeterSession::stopGraceMs);
        killSigrokGroup(*listing); // what a wrapper left
    }
}

void MeterWindow::buildControls() {
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(latin1(name));
        return widget;
    };
    driverFilter_ = new QLineEdit(this);
    named(driverFilter_, "driverFilter");
    driverFilter_->setPlaceholderText(QStringLiteral("Filter the drivers: ut61, fluke, scpi…"));
    allDrivers_ = new QCheckBox(QStringLiteral("&All drivers"), this);
    named(allDrivers_, "allDrivers");
    allDrivers_->setToolTip(QStringLiteral("Also the drivers of devices that are no multimeters: logic "
                                           "analysers, power supplies…"));
    drivers_ = new QListWidget(this);
    named(drivers_, "drivers");
    drivers_->setMinimumHeight(90);
    // Filtering never changes the list's width.
    drivers_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connection_ = new QComboBox(this);
    named(connection_, "connection");
    connection_->setEditable(true);
    connection_->lineEdit()->setPlaceholderText(
        QStringLiteral("/dev/ttyUSB0, tcp-raw/HOST/PORT, bt/rfcomm/ADDRESS"));
    device_ = new QLineEdit(this);
    named(device_, "device");
    device_->setPlaceholderText(QStringLiteral("DRIVER:conn=CONNECTION"));
    connectButton_ = new QPushButton(QStringLiteral("&Connect"), this);
    named(connectButton_, "connect");
    disconnectButton_ = new QPushButton(QStringLiteral("&Disconnect"), this);
    named(disconnectButton_, "disconnect");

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

    auto* driverRow = new QHBoxLayout;
    driverRow->addWidget(driverFilter_, 1);
    driverRow->addWidget(allDrivers_);
    auto* choose = new QFormLayout;
    choose->addRow(QStringLiteral("Driver:"), driverRow);
    choose->addRow(QString(), drivers_);
    choose->addRow(QStringLiteral("Port:"), connection_);
    choose->addRow(QStringLiteral("Device:"), device_);
    auto* buttons = new QHBoxLayout;
    buildStartChoice(buttons);
    buttons->addStretch();
    buttons->addWidget(connectButton_);
    buttons->addWidget(disconnectButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choose);
    layout->addLayout(buttons);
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

    connect(driverFilter_, &QLineEdit::textChanged, this, &MeterWindow::showDrivers);
    connect(allDrivers_, &QCheckBox::toggled, this, &MeterWindow::showDrivers);
    connect(drivers_, &QListWidget::currentRowChanged, this, &MeterWindow::composeDevice);
    connect(connection_, &QComboBox::currentTextChanged, this, &MeterWindow::composeDevice);
    connect(connectButton_, &QPushButton::clicked, this, [this] {
        if (!device_->text().trimmed().isEmpty())
            QSettings().setValue(QLatin1StringView(lastDeviceKey), device_->text().trimmed());
        connectTo(device_->text());
    });
    connect(disconnectButton_, &QPushButton::clicked, session_, &MeterSession::disconnectMeter);
    connect(captureButton_, &QPushButton::clicked, this, &MeterWindow::capture);
}

void MeterWindow::buildStartChoice(QBoxLayout* row) {
    connectAtStart_ = new QCheckBox(QStringLiteral("Connect at &start"), this);
    connectAtStart_->setObjectName(QStringLiteral("connectAtStart"));
    connectAtStart_->setToolTip(QStringLiteral("Connect to the last device when the guide starts"));
    connectAtStart_->setChecked(connectsAtStart());
    connect(connectAtStart_, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1StringView(connectAtStartKey), on); });
    row->addWidget(connectAtStart_);
}

bool MeterWindow::connectsAtStart() {
    return rememberedFlag(QLatin1StringView(connectAtStartKey), false);
}

// Enter in the device line, the port box or the driver list connects, as in a dialog whose
// default button Connect is. The button is drawn as the default.
void MeterWindow::makeConnectTheDefault() {
    connectButton_->setDefault(true);
    connect(device_, &QLineEdit::returnPressed, connectButton_, &QPushButton::click);
    connection_->setInsertPolicy(QComboBox::NoInsert);
    connect(connection_->lineEdit(), &QLineEdit::returnPressed, connectButton_, &QPushButton::click);
    drivers_->installEventFilter(this);
}

bool MeterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == drivers_ && event->type() == QEvent::KeyPress &&
        isPlainEnter(*static_cast<const QKeyEvent*>(event))) {
        connectButton_->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MeterWindow::connectTo(const QString& device) {
    if (device.trimmed().isEmpty()) {
        say(QStringLiteral("Choose a driver and a port, or type a device, then Connect."));
        return;
    }
    device_->setText(device.trimmed());
    message_->setFullText({});
    session_->connectTo(device_->text());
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
    sound_->setChecked(rememberedFlag(QLatin1StringView(soundKey), true));
    noSound_ = new FittedLabel(1, row);
    noSound_->setObjectName(QStringLiteral("noSound"));
    layout->addWidget(sound_);
    layout->addWidget(noSound_, 1);
    connect(sound_, &QCheckBox::toggled, this, [this](bool on) {
        QSettings().setValue(QLatin1StringView(soundKey), on);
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
    if (!listed_) {
        listed_ = true;
        // Once the window is on screen, with the sigrok-cli its session runs.
        QTimer::singleShot(0, this, &MeterWindow::listDrivers);
    }
}

void MeterWindow::closeEvent(QCloseEvent* event) {
    refreshTimer_->stop();
    session_->disconnectMeter();
    unloadTones();
    QWidget::closeEvent(event);
}

// Runs sigrok-cli for a listing and reads it as it comes, up to a bound: a sigrok-cli gone wrong
// may print without end, and a window that read it whole would stop answering.
void MeterWindow::runListing(const QStringList& arguments, const QString& what,
                             const std::function<void(const BoundedListing&)>& onListed) {
    auto* process = new QProcess(this);
    auto listing = std::make_shared<BoundedListing>();
    const auto end = [this, process, listing, what, onListed] {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning)
            killSigrokGroup(*process); // a listing beyond the bound
        process->deleteLater();
        if (listing->cut())
            say(QStringLiteral("sigrok-cli's %1 went beyond %2 lines or %3 MB: the rest is left out.")
                    .arg(what)
                    .arg(BoundedListing::maxLines)
                    .arg(BoundedListing::maxBytes >> 20));
        onListed(*listing);
    };
    const auto read = [process, listing] {
        const QByteArray bytes = process->readAllStandardOutput();
        return listing->append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    connect(process, &QProcess::readyReadStandardOutput, this, [read, end] {
        if (!read())
            end();
    });
    connect(process, &QProcess::finished, this, [read, end] {
        read();
        end();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            say(sigrokMissingMessage(session_->program()));
            process->deleteLater();
        }
    });
    startSigrok(*process, session_->program(), arguments);
}

// The drivers first, then the ports: sigrok-cli runs once at a time.
void MeterWindow::listDrivers() {
    runListing(
        {QStringLiteral("-L")}, QStringLiteral("list of drivers"), [this](const BoundedListing& listing) {
            for (const Driver& driver : parseDriverList(listing.text())) {
                auto* item = new QListWidgetItem(
                    fromUtf8(driver.name) + QStringLiteral("  ") + fromUtf8(driver.description), drivers_);
                item->setData(Qt::UserRole, fromUtf8(driver.name));
            }
            showDrivers();
            showDriverOf(session_->state() != MeterSession::State::Disconnected ? session_->device()
                                                                                : device_->text());
            listSerialPorts();
        });
}

void MeterWindow::listSerialPorts() {
    runListing({QStringLiteral("--list-serial")}, QStringLiteral("list of ports"),
               [this](const BoundedListing& listing) {
                   const QString typed = connection_->currentText();
                   for (const SerialPort& port : parseSerialPorts(listing.text()))
                       connection_->addItem(fromUtf8(port.path));
                   connection_->setCurrentText(typed);
               });
}

// The practice meter first, above sigrok's drivers: it needs no instrument.
void MeterWindow::addPracticeDriver() {
    auto* item =
        new QListWidgetItem(QStringLiteral("%1  Practice meter: no instrument, a probe on the selected pin")
                                .arg(practice_->device()));
    item->setData(Qt::UserRole, practice_->device());
    drivers_->insertItem(0, item);
}

// The multimeters, or every driver when asked, that the filter names; the driver highlighted
// stays in sight.
void MeterWindow::showDrivers() {
    const QString filter = driverFilter_->text();
    for (int row = 0; row < drivers_->count(); ++row) {
        QListWidgetItem* item = drivers_->item(row);
        const QString name = item->data(Qt::UserRole).toString();
        const bool offered = allDrivers_->isChecked() || item == drivers_->currentItem() ||
                             name == practice_->device() || isMultimeterDriver(name.toStdString());
        item->setHidden(!offered || !item->text().contains(filter, Qt::CaseInsensitive));
    }
}

// Highlights the driver of a device, leaving the device line as it is.
void MeterWindow::showDriverOf(const QString& device) {
    const QString driver = device.trimmed().section(u':', 0, 0);
    for (int row = 0; row < drivers_->count(); ++row) {
        QListWidgetItem* item = drivers_->item(row);
        if (!driver.isEmpty() && item->data(Qt::UserRole).toString() == driver) {
            const QSignalBlocker quiet(drivers_);
            drivers_->setCurrentItem(item);
            showDrivers();
            drivers_->scrollToItem(item);
            return;
        }
    }
}

void MeterWindow::composeDevice() {
    const QListWidgetItem* driver = drivers_->currentItem();
    if (driver == nullptr)
        return;
    QString device = driver->data(Qt::UserRole).toString();
    const QString connection = connection_->currentText().trimmed();
    if (!connection.isEmpty() && device != practice_->device())
        device += QStringLiteral(":conn=") + connection;
    device_->setText(device);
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
    disconnectButton_->setEnabled(session.state() != MeterSession::State::Disconnected);
    if (session.state() != MeterSession::State::Disconnected)
        showDriverOf(session.device());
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

    const MeasurementPoint* point = board_.model().selected();
    target_->setFullText(point != nullptr ? describeTarget(*point) : QStringLiteral("No pin selected"));
    ReadingStatus verdict = ReadingStatus::Blank;
    if (point != nullptr) {
        const CaptureResult result = captureFrom(latest, session_->hasFreshReading());
        if (!result.refusal)
            verdict = statusOf(verdictOf(*point, fromUtf8(result.text).toStdU16String()));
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
    flow_ = new CaptureFlow(board_, *session_, this);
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
    handsFree_->setChecked(rememberedFlag(QLatin1StringView(handsFreeKey), false));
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
        QSettings().setValue(QLatin1StringView(handsFreeKey), on);
        flow_->setHandsFree(on);
        showCaptureState();
    });
    new FirstKeyCombination(*captureKey_, [this](const QKeySequence& key) { chooseCaptureKey(key); });
}

void MeterWindow::setCaptureAction(QAction* action, const QString& keyRefusal) {
    captureAction_ = action;
    const QSignalBlocker quiet(captureKey_);
    captureKey_->setKeySequence(action->shortcut());
    captureKeyProblem_->setFullText(keyRefusal);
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

MeterController::MeterController(MainWindow& guide, Board& board)
    : QObject(&guide)
    , guide_(guide)
    , board_(board) {
    auto* meter = new QAction(QStringLiteral("Meter…"), &guide);
    meter->setObjectName(QStringLiteral("meterAction"));
    meter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(meter, &QAction::triggered, this, [this] { open(true); });
    openWindow_ = meter;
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
    connect(&guide, &MainWindow::closing, this, [this] {
        if (window_ != nullptr)
            window_->close();
    });
    // Checked against every shortcut the guide has by now, the meter's own included.
    RememberedCaptureKey remembered = rememberedCaptureKey(shortcutsTaken({&guide}, capture));
    capture->setShortcut(remembered.key);
    captureKeyRefusal_ = std::move(remembered.refusal);
}

void MeterController::connectAtStart(const QString& device) {
    open(false).connectTo(device);
}

void MeterController::connectAtStartIfChosen() {
    if (!MeterWindow::connectsAtStart())
        return;
    const QString device = QSettings().value(QLatin1StringView(lastDeviceKey)).toString();
    if (!device.trimmed().isEmpty())
        connectAtStart(device);
}

MeterWindow& MeterController::open(bool activate) {
    if (window_ == nullptr) {
        window_ = new MeterWindow(guide_, board_);
        // One action in both windows: two shortcuts on one key would be ambiguous, and Qt would
        // fire neither.
        window_->addAction(capture_);
        window_->addAction(cancelCapture_);
        window_->setCaptureAction(capture_, std::exchange(captureKeyRefusal_, {}));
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
