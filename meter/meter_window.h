#pragma once

#include "meter/capture.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProcess;
class QPushButton;
class QTimer;

namespace harnvik {
class Board;
class MainWindow;
} // namespace harnvik

namespace harnvik::meter {

class CaptureFlow;
class CaptureTones;
class BoundedListing;
class FittedLabel;
class MeterSession;
class PracticeMeter;

// The live meter beside the guide: choosing and connecting a meter, its reading, the selected pin
// with the verdict the reading would get, and Capture (F2), which enters the reading into that
// pin's field. Closing it disconnects.
class MeterWindow : public QWidget {
    Q_OBJECT
public:
    MeterWindow(MainWindow& guide, Board& board);
    ~MeterWindow() override;
    MeterWindow(const MeterWindow&) = delete;
    MeterWindow& operator=(const MeterWindow&) = delete;

    MeterSession& session() { return *session_; }

    // Connects for this run; only Connect in the window remembers the device for the next.
    void connectTo(const QString& device);
    // Enters the first steady reading made from now on into the selected pin's field, or says why
    // not.
    void capture();
    // Ends a waiting capture without entering anything.
    void cancelCapture();
    CaptureFlow& captureFlow() { return *flow_; }
    // The action of the capture key, shared with the guide; its key is the technician's choice.
    // `keyRefusal` says why the key in the settings was not taken, if it was not.
    void setCaptureAction(QAction* action, const QString& keyRefusal = {});
    // To the guide's left, over the board, where the way back to the guide crosses no field;
    // above or below it where the screen has no room on the left.
    void placeBesideGuide();

    // Whether the last device is connected to when the guide starts; remembered.
    static bool connectsAtStart();

signals:
    // At the end of each capture attempt: its verdict, or Refused when nothing was entered.
    void captureEnded(harnvik::meter::CaptureTone tone);
    void captureWaitingChanged(bool waiting);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCaptureControls();
    void showCaptureState();
    void chooseCaptureKey(const QKeySequence& typed);
    void buildControls();
    void buildStartChoice(QBoxLayout* row);
    void makeConnectTheDefault();
    void runListing(const QStringList& arguments, const QString& what,
                    const std::function<void(const BoundedListing&)>& onListed);
    void listDrivers();
    void listSerialPorts();
    void addPracticeDriver();
    void showDrivers();
    void showDriverOf(const QString& device);
    void composeDevice();
    void refresh();
    void showReading();
    void showStatus();
    void say(const QString& message);
    QWidget* buildSoundControl();
    void loadTones();
    void unloadTones();
    void playTone(CaptureTone tone);

    MainWindow& guide_;
    Board& board_;
    MeterSession* session_;
    QTimer* refreshTimer_;

    PracticeMeter* practice_;
    QLineEdit* driverFilter_ = nullptr;
    QCheckBox* allDrivers_ = nullptr;
    QListWidget* drivers_ = nullptr;
    QComboBox* connection_ = nullptr;
    QLineEdit* device_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
    QCheckBox* connectAtStart_ = nullptr;
    FittedLabel* model_ = nullptr;
    FittedLabel* status_ = nullptr;
    FittedLabel* reading_ = nullptr;
    FittedLabel* age_ = nullptr;
    FittedLabel* target_ = nullptr;
    QPushButton* captureButton_ = nullptr;
    FittedLabel* message_ = nullptr;
    QCheckBox* sound_ = nullptr;
    FittedLabel* noSound_ = nullptr;
    CaptureTones* tones_ = nullptr; // while the window is up with Sound on
    bool listed_ = false;

    CaptureFlow* flow_ = nullptr;
    QPointer<QAction> captureAction_;
    FittedLabel* steadiness_ = nullptr;
    QCheckBox* handsFree_ = nullptr;
    FittedLabel* handsFreeHint_ = nullptr;
    QKeySequenceEdit* captureKey_ = nullptr;
    FittedLabel* captureKeyProblem_ = nullptr;
};

// Gives the guide its meter: Ctrl+M and "Meter…" in its context menu open the meter window, the
// capture key (F2 unless chosen) captures, Esc cancels a waiting capture. The meter window is made only when
// first asked for, so a guide whose meter is never used runs no sigrok-cli and loads nothing more.
class MeterController : public QObject {
    Q_OBJECT
public:
    MeterController(MainWindow& guide, Board& board);

    // Opens the meter window and connects, leaving the keyboard with the guide.
    void connectAtStart(const QString& device);
    // The same with the last device, when the meter window's "Connect at start" is on.
    void connectAtStartIfChosen();
    MeterWindow* meterWindow() const { return window_; }
    // Meter…, Capture and Cancel the waiting capture, in that order, for the guide's context menu.
    QList<QAction*> menuActions() const { return {openWindow_, capture_, cancelCapture_}; }

private:
    MeterWindow& open(bool activate);

    MainWindow& guide_;
    Board& board_;
    QAction* openWindow_ = nullptr; // Ctrl+M
    QAction* capture_ = nullptr;    // the capture key, F2 unless chosen, in the guide and in the meter window
    QAction* cancelCapture_ = nullptr; // Esc while a capture waits, in both windows
    QString captureKeyRefusal_;        // said by the meter window when it first opens
    QPointer<MeterWindow> window_;
};

} // namespace harnvik::meter
