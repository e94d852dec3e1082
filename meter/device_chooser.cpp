/*
 * Lets the technician name the meter device for the session, by picking a driver and a port that
 * compose it or by typing it in the device line. The driver list starts with the practice meter
 * alone. Once listOnce is called, sigrok-cli lists the drivers, and the callback for that listing
 * then starts the serial port listing, each through runListing, which bounds both output and time.
 * The session's stateChanged drives the Disconnect button and the highlighted driver. Connect
 * remembers the trimmed device and emits connectRequested, while Disconnect goes straight to the
 * session.
 */
#include "meter/device_chooser.h"

#include "core/keys.h"
#include "core/settings.h"
#include "core/text.h"
#include "meter/device_length.h"
#include "meter/meter_session.h"
#include "meter/sigrok_listings.h"
#include "meter/sigrok_processes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace harnvik::meter {

// Length is counted in QString code units: with N for maxMeterDeviceLength, a device of N
// characters passes and one of N+1 is refused. The sentence starts with whose, so whose must read
// as its subject.
QString deviceRefusal(const QString& device, const QString& whose) {
    if (device.size() <= maxMeterDeviceLength)
        return {};
    return QStringLiteral("%1 has %2 characters; a device has at most %3: it is not connected to.")
        .arg(whose)
        .arg(device.size())
        .arg(maxMeterDeviceLength);
}

// An empty or missing setting passes as an empty device. Only a device that is too long is
// dropped, with advice added to its refusal.
RememberedDevice rememberedDevice() {
    QString device = Settings::lastDevice();
    QString refusal = deviceRefusal(device, QStringLiteral("The remembered device"));
    if (!refusal.isEmpty())
        return {{}, refusal + QStringLiteral(" Choose the meter again, then Connect.")};
    return {std::move(device), {}};
}

// The practice driver goes in after the controls exist and before any listing. The remembered
// refusal is only stored here, as no receiver can be connected to said during construction. The
// last call, showSession, sets the Disconnect button for the state the session is already in.
DeviceChooser::DeviceChooser(MeterSession& session, const QString& practiceDevice, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , practiceDevice_(practiceDevice)
    , listings_(new SigrokProcesses(this)) {
    buildControls();
    addPracticeDriver();
    RememberedDevice remembered = rememberedDevice();
    // The device line has no connection to composeDevice, so the remembered text stays as set.
    device_->setText(remembered.device);
    rememberedRefusal_ = std::move(remembered.refusal);
    makeConnectTheDefault();
    connect(&session_, &MeterSession::stateChanged, this, &DeviceChooser::showSession);
    showSession();
}

QString DeviceChooser::device() const {
    return device_->text();
}

void DeviceChooser::setDevice(const QString& device) {
    device_->setText(device);
}

void DeviceChooser::buildControls() {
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
    // Editable, so that a port sigrok does not list can still be typed.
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

    auto* driverRow = new QHBoxLayout;
    driverRow->addWidget(driverFilter_, 1);
    driverRow->addWidget(allDrivers_);
    auto* choose = new QFormLayout;
    choose->addRow(QStringLiteral("Driver:"), driverRow);
    choose->addRow(QString(), drivers_);
    choose->addRow(QStringLiteral("Port:"), connection_);
    choose->addRow(QStringLiteral("Device:"), device_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buildStartChoice());
    buttons->addStretch();
    buttons->addWidget(connectButton_);
    buttons->addWidget(disconnectButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(choose);
    layout->addLayout(buttons);

    connect(driverFilter_, &QLineEdit::textChanged, this, &DeviceChooser::showDrivers);
    connect(allDrivers_, &QCheckBox::toggled, this, &DeviceChooser::showDrivers);
    connect(drivers_, &QListWidget::currentRowChanged, this, &DeviceChooser::composeDevice);
    connect(connection_, &QComboBox::currentTextChanged, this, &DeviceChooser::composeDevice);
    // Only a nonempty device is remembered, so Connect on an empty line keeps the last one. The
    // request still carries the untrimmed text.
    connect(connectButton_, &QPushButton::clicked, this, [this] {
        if (!device_->text().trimmed().isEmpty())
            Settings::setLastDevice(device_->text().trimmed());
        emit connectRequested(device_->text());
    });
    connect(disconnectButton_, &QPushButton::clicked, &session_, &MeterSession::disconnectMeter);
}

QWidget* DeviceChooser::buildStartChoice() {
    connectAtStart_ = new QCheckBox(QStringLiteral("Connect at &start"), this);
    connectAtStart_->setObjectName(QStringLiteral("connectAtStart"));
    connectAtStart_->setToolTip(QStringLiteral("Connect to the last device when the guide starts"));
    // Read once here and written on every toggle.
    connectAtStart_->setChecked(Settings::connectAtStart());
    connect(connectAtStart_, &QCheckBox::toggled, this, [](bool on) { Settings::setConnectAtStart(on); });
    return connectAtStart_;
}

// Enter in the device line, the port box or the driver list connects, as in a dialog whose
// default button Connect is. The button is drawn as the default.
void DeviceChooser::makeConnectTheDefault() {
    connectButton_->setDefault(true);
    connect(device_, &QLineEdit::returnPressed, connectButton_, &QPushButton::click);
    // Without NoInsert, Enter in an editable combo box would also add the typed port as an item.
    connection_->setInsertPolicy(QComboBox::NoInsert);
    connect(connection_->lineEdit(), &QLineEdit::returnPressed, connectButton_, &QPushButton::click);
    // The list has no returnPressed, so its Enter is caught in eventFilter.
    drivers_->installEventFilter(this);
}

bool DeviceChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == drivers_ && event->type() == QEvent::KeyPress &&
        isPlainEnter(*static_cast<const QKeyEvent*>(event))) {
        connectButton_->click();
        // Returning true keeps the list from also acting on the Enter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceChooser::listOnce() {
    // A second call would run both listings again and add every driver and port twice.
    if (listed_)
        return;
    listed_ = true;
    // Once the window is on screen, with the sigrok-cli its session runs.
    QTimer::singleShot(0, this, &DeviceChooser::listDrivers);
}

void DeviceChooser::showSession() {
    disconnectButton_->setEnabled(session_.state() != MeterSession::State::Disconnected);
    if (session_.state() != MeterSession::State::Disconnected)
        showDriverOf(session_.device());
}

// Runs sigrok-cli for a listing and reads it as it comes, up to a bound and for a while: a sigrok-cli
// gone wrong may print without end, and a window that read it whole would stop answering; one that
// hangs would leave the list at the practice meter for good.
void DeviceChooser::runListing(const QStringList& arguments, const QString& what,
                               const std::function<void(const BoundedListing&)>& onListed) {
    QProcess* process = listings_->make(SigrokProcesses::Stop::End);
    // Shared so that read, end and the callback all reach the same listing after runListing
    // returns.
    auto listing = std::make_shared<BoundedListing>();
    auto* patience = new QTimer(process);
    patience->setSingleShot(true);
    // Several signals can reach end: a cut read, finished and the timeout. Disconnecting this from
    // process and patience first means the finished caused by the kill no longer arrives, so
    // onListed runs once.
    const auto end = [this, process, patience, listing, what, onListed] {
        process->disconnect(this);
        patience->disconnect(this);
        // Worked out before the kill. A process still running after a cut was stopped on purpose,
        // while one still running without a cut hung.
        const bool hung = process->state() != QProcess::NotRunning && !listing->cut();
        if (process->state() != QProcess::NotRunning)
            SigrokProcesses::kill(*process); // a listing beyond the bound, or one that hangs
        // deleteLater, because end runs inside the process's own signal. The patience timer, its
        // child, goes with it.
        process->deleteLater();
        if (listing->cut())
            emit said(QStringLiteral("sigrok-cli's %1 went beyond %2 lines or %3 MB: the rest is left out.")
                          .arg(what)
                          .arg(BoundedListing::maxLines)
                          .arg(BoundedListing::maxBytes >> 20));
        else if (hung)
            emit said(QStringLiteral("sigrok-cli's %1 did not end within %2 s: it was stopped, and only "
                                     "what it listed by then is offered.")
                          .arg(what)
                          .arg(listingPatienceMs / 1000));
        // Whatever was read before a cut or a hang is still offered.
        onListed(*listing);
    };
    // append's result is returned, and false ends the listing early.
    const auto read = [process, listing] {
        const QByteArray bytes = process->readAllStandardOutput();
        return listing->append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    connect(process, &QProcess::readyReadStandardOutput, this, [read, end] {
        if (!read())
            end();
    });
    connect(process, &QProcess::finished, this, [read, end] {
        // Any output not yet delivered by readyRead is read before ending.
        read();
        end();
    });
    connect(patience, &QTimer::timeout, this, [read, end] {
        read();
        end();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that fails to start emits no finished, so it is deleted here and onListed
        // never runs. The list then stays at the practice meter, and the ports are never listed
        // after a failed driver listing.
        if (error == QProcess::FailedToStart) {
            emit said(sigrokMissingMessage(session_.program()));
            process->deleteLater();
        }
    });
    listings_->start(*process, session_.program(), arguments);
    // Started after the process, so the patience counts from launch.
    patience->start(listingPatienceMs);
}

// The drivers first, then the ports: sigrok-cli runs once at a time.
void DeviceChooser::listDrivers() {
    runListing(
        {QStringLiteral("-L")}, QStringLiteral("list of drivers"), [this](const BoundedListing& listing) {
            for (const Driver& driver : parseDriverList(listing.text())) {
                // The UserRole data holds the bare driver name, which showDrivers, showDriverOf
                // and composeDevice match on.
                auto* item = new QListWidgetItem(
                    fromUtf8(driver.name) + QStringLiteral("  ") + fromUtf8(driver.description), drivers_);
                item->setData(Qt::UserRole, fromUtf8(driver.name));
            }
            showDrivers();
            // While connected, the session's device wins over the typed line, so the highlight
            // shows the driver in use.
            showDriverOf(session_.state() != MeterSession::State::Disconnected ? session_.device()
                                                                               : device_->text());
            listSerialPorts();
        });
}

void DeviceChooser::listSerialPorts() {
    runListing({QStringLiteral("--list-serial")}, QStringLiteral("list of ports"),
               [this](const BoundedListing& listing) {
                   // The ports arrive while a device may be shown or typed: they change no device line.
                   const QSignalBlocker quiet(connection_);
                   // addItem into an empty combo box makes the first port current and would
                   // replace the typed text, so that text is put back.
                   const QString typed = connection_->currentText();
                   for (const SerialPort& port : parseSerialPorts(listing.text()))
                       connection_->addItem(fromUtf8(port.path));
                   connection_->setCurrentText(typed);
               });
}

// The practice meter first, above sigrok's drivers: it needs no instrument.
void DeviceChooser::addPracticeDriver() {
    auto* item =
        new QListWidgetItem(QStringLiteral("%1  Practice meter: no instrument, a probe on the selected pin")
                                .arg(practiceDevice_));
    item->setData(Qt::UserRole, practiceDevice_);
    // Row 0, since sigrok's drivers are appended after it.
    drivers_->insertItem(0, item);
}

// The multimeters, or every driver when asked, that the filter names; the driver highlighted
// stays in sight.
void DeviceChooser::showDrivers() {
    const QString filter = driverFilter_->text();
    // Rows are hidden, not removed, so clearing the filter brings them back.
    for (int row = 0; row < drivers_->count(); ++row) {
        QListWidgetItem* item = drivers_->item(row);
        const QString name = item->data(Qt::UserRole).toString();
        // The current item passes the multimeter test even when it is no multimeter. The text
        // filter can still hide it.
        const bool offered = allDrivers_->isChecked() || item == drivers_->currentItem() ||
                             name == practiceDevice_ || isMultimeterDriver(name.toStdString());
        // The filter matches the whole shown text, description included, ignoring case. An empty
        // filter matches every row.
        item->setHidden(!offered || !item->text().contains(filter, Qt::CaseInsensitive));
    }
}

// Highlights the driver of a device, leaving the device line as it is.
void DeviceChooser::showDriverOf(const QString& device) {
    // The text before the first colon: "fluke-dmm:conn=/dev/ttyUSB0" gives "fluke-dmm". A device
    // with no colon is all driver, and an empty one highlights nothing.
    const QString driver = device.trimmed().section(u':', 0, 0);
    for (int row = 0; row < drivers_->count(); ++row) {
        QListWidgetItem* item = drivers_->item(row);
        if (!driver.isEmpty() && item->data(Qt::UserRole).toString() == driver) {
            // Blocked so that currentRowChanged does not reach composeDevice and overwrite the
            // device line.
            const QSignalBlocker quiet(drivers_);
            drivers_->setCurrentItem(item);
            // Run again so that a non-multimeter driver just made current is shown.
            showDrivers();
            drivers_->scrollToItem(item);
            return;
        }
    }
}

void DeviceChooser::composeDevice() {
    const QListWidgetItem* driver = drivers_->currentItem();
    if (driver == nullptr)
        return;
    // For example, driver "fluke-dmm" with port " /dev/ttyUSB0 " gives
    // "fluke-dmm:conn=/dev/ttyUSB0". The practice device never takes a port.
    QString device = driver->data(Qt::UserRole).toString();
    const QString connection = connection_->currentText().trimmed();
    if (!connection.isEmpty() && device != practiceDevice_)
        device += QStringLiteral(":conn=") + connection;
    device_->setText(device);
}

} // namespace harnvik::meter

#include "moc_device_chooser.cpp"
