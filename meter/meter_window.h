#pragma once

#include "meter/capture.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QTimer;

namespace harnvik {
class Board;
class Guide;
} // namespace harnvik

namespace harnvik::meter {

class CaptureFlow;
class CaptureControls;
class DeviceChooser;
class MeterSession;
class MeterStatus;
class PracticeMeter;

// The live meter beside the guide: choosing and connecting a meter (DeviceChooser), its reading and
// the selected pin with the verdict the reading would get (MeterStatus), and Capture (F2), which
// enters the reading into that pin's field (CaptureControls). Closing it disconnects.
class MeterWindow : public QWidget {
    Q_OBJECT
public:
    MeterWindow(Guide& guide, Board& board);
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
    CaptureFlow& captureFlow();
    // The action of the capture key, shared with the guide; its key is the technician's choice.
    // `startNotice` says what of the settings was not taken: the key in them, or the file.
    void setCaptureAction(QAction* action, const QString& startNotice = {});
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

private:
    void placeControls();
    void refresh();
    void showStatus();

    Guide& guide_;
    Board& board_;
    MeterSession* session_;
    QTimer* refreshTimer_;
    PracticeMeter* practice_;
    DeviceChooser* chooser_ = nullptr;
    MeterStatus* status_ = nullptr;
    CaptureControls* controls_ = nullptr;
};

// Gives the guide its meter: Ctrl+M and "Meter…" in its context menu open the meter window, the
// capture key (F2 unless chosen) captures, Esc cancels a waiting capture. The meter window is made only when
// first asked for, so a guide whose meter is never used runs no sigrok-cli and loads nothing more.
class MeterController : public QObject {
    Q_OBJECT
public:
    MeterController(Guide& guide, Board& board);

    // Opens the meter window and connects, leaving the keyboard with the guide.
    void connectAtStart(const QString& device);
    // The same with the last device, when the meter window's "Connect at start" is on.
    void connectAtStartIfChosen();
    MeterWindow* meterWindow() const { return window_; }
    // Meter…, Capture and Cancel the waiting capture, in that order, for the guide's context menu.
    QList<QAction*> menuActions() const { return {openWindow_, capture_, cancelCapture_}; }
    // The capture key and Esc work in that window too, as in the guide and the meter window.
    void addCaptureActionsTo(QWidget& window) const;

private:
    MeterWindow& open(bool activate);

    Guide& guide_;
    Board& board_;
    QAction* openWindow_ = nullptr; // Ctrl+M
    QAction* capture_ = nullptr;    // the capture key, F2 unless chosen, in the guide and in the meter window
    QAction* cancelCapture_ = nullptr; // Esc while a capture waits, in both windows
    // What the settings gave at start, said by the meter window when it first opens: a refused
    // capture key, or why the settings file is not used.
    QString startNotice_;
    QPointer<MeterWindow> window_;
};

} // namespace harnvik::meter
