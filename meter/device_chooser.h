#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace harnvik::meter {

class BoundedListing;
class MeterSession;
class SigrokProcesses;

// Why a device is not connected to, in words: one longer than the device line holds would be cut
// there, and name another device, or none. `whose` begins the words: "The remembered device".
// Empty when nothing keeps it.
QString deviceRefusal(const QString& device, const QString& whose);

// The device Connect last remembered, or, instead, why it is not used.
struct RememberedDevice {
    QString device;
    QString refusal;
};
RememberedDevice rememberedDevice();

// Choosing the meter: sigrok-cli's drivers (the multimeters, or all) narrowed by a filter, a port or
// a typed connection, the device line they compose, Connect, Disconnect and Connect at start. It
// runs sigrok-cli's listings, once, when first shown, and owns them while they run.
class DeviceChooser : public QWidget {
    Q_OBJECT
public:
    // How long a listing may take: sigrok-cli lists its drivers in about a second, in a few while the
    // machine is busy. One that hangs is stopped then, in words, and what it listed by then offered.
    static constexpr int listingPatienceMs = 10000;

    // `practiceDevice` is offered first: it needs no instrument.
    DeviceChooser(MeterSession& session, const QString& practiceDevice, QWidget* parent);

    QString device() const;
    // Puts a device in the device line, as typed.
    void setDevice(const QString& device);
    // Runs the listings, the first time only.
    void listOnce();
    // Why the remembered device is not in the device line; empty when it is.
    QString rememberedRefusal() const { return rememberedRefusal_; }

signals:
    // Connect, or Enter in the driver list, the port box or the device line: the device line's text,
    // remembered when not empty.
    void connectRequested(const QString& device);
    void said(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildStartChoice();
    void makeConnectTheDefault();
    void runListing(const QStringList& arguments, const QString& what,
                    const std::function<void(const BoundedListing&)>& onListed);
    void listDrivers();
    void listSerialPorts();
    void addPracticeDriver();
    void showDrivers();
    void showDriverOf(const QString& device);
    void composeDevice();
    void showSession();

    MeterSession& session_;
    QString practiceDevice_;
    QString rememberedRefusal_;
    SigrokProcesses* listings_;
    bool listed_ = false;

    QLineEdit* driverFilter_ = nullptr;
    QCheckBox* allDrivers_ = nullptr;
    QListWidget* drivers_ = nullptr;
    QComboBox* connection_ = nullptr;
    QLineEdit* device_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
    QCheckBox* connectAtStart_ = nullptr;
};

} // namespace harnvik::meter
