#pragma once

#include "meter/capture.h"

#include <QObject>
#include <QPointer>

class QAction;
class QCheckBox;
class QKeySequence;
class QKeySequenceEdit;
class QPushButton;
class QWidget;

namespace harnvik {
class Board;
class FittedLabel;
class Guide;
} // namespace harnvik

namespace harnvik::meter {

class CaptureFlow;
class CaptureTones;
class MeterSession;

// The meter window's capture controls: Capture, Sound with its tones, hands-free capture and the
// capture key, over the capture flow. Their widgets are the window's, placed by it.
class CaptureControls : public QObject {
    Q_OBJECT
public:
    CaptureControls(Guide& guide, Board& board, MeterSession& session, QWidget& window);

    CaptureFlow& flow() { return *flow_; }
    QPushButton* captureButton() const { return captureButton_; }
    // Sound and, beside it, the word that there is none.
    QWidget* soundRow() const { return soundRow_; }
    QCheckBox* handsFree() const { return handsFree_; }
    FittedLabel* handsFreeHint() const { return handsFreeHint_; }
    QKeySequenceEdit* captureKey() const { return captureKey_; }
    FittedLabel* captureKeyProblem() const { return captureKeyProblem_; }

    void capture();
    void cancel();
    // The action of the capture key, shared with the guide; `startNotice` is said in the capture
    // key's line.
    void setCaptureAction(QAction* action, const QString& startNotice);
    // The capture key's name on Capture, and the hints that depend on the flow.
    void showState();
    // The tones load while the window is up, ahead of the first capture; with Sound off nothing of
    // them runs.
    void windowShown();
    void windowClosed();

signals:
    void captureEnded(harnvik::meter::CaptureTone tone);
    void waitingChanged(bool waiting);
    void said(const QString& message);
    // "steady", "settling" or nothing; and whether the reading is steady on the selected pin.
    void steadinessChanged(const QString& steadiness, bool steadyOnSelectedPin);

private:
    QWidget* buildSoundRow();
    void chooseCaptureKey(const QKeySequence& typed);
    void loadTones();
    void unloadTones();
    void playTone(CaptureTone tone);

    Guide& guide_;
    QWidget& window_;
    CaptureFlow* flow_;
    QPointer<QAction> captureAction_;
    QPushButton* captureButton_ = nullptr;
    QWidget* soundRow_ = nullptr;
    QCheckBox* sound_ = nullptr;
    FittedLabel* noSound_ = nullptr;
    CaptureTones* tones_ = nullptr; // while the window is up with Sound on
    QCheckBox* handsFree_ = nullptr;
    FittedLabel* handsFreeHint_ = nullptr;
    QKeySequenceEdit* captureKey_ = nullptr;
    FittedLabel* captureKeyProblem_ = nullptr;
};

} // namespace harnvik::meter
