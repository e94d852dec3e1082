#pragma once

#include "meter/capture.h"
#include "meter/steady_reading.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

namespace harnvik {
class Board;
struct MeasurementPoint;
} // namespace harnvik

namespace harnvik::meter {

class MeterSession;

// Whether a pin's acceptance range is that of a ground pin: hands-free capture leaves it alone, as a
// probe in the air reads the same.
bool expectsGround(const MeasurementPoint& point);

// Capturing readings into the board's pins, each into the reading of the kind the meter's mode
// measures (a DC voltage into the field, a diode or resistance reading beside it): the capture key waits for
// a steady reading made after it, and hands-free capture takes steady readings by itself, once the probe has
// left the contact of the last capture or of a pin chosen by hand. Every attempt ends in captureEnded.
class CaptureFlow : public QObject {
    Q_OBJECT
public:
    CaptureFlow(Board& board, MeterSession& session, QObject* parent = nullptr);

    // F2, Capture, or the technician's own capture key: again while waiting, the wait starts over.
    void captureKeyPressed();
    // Esc, another pin or typing: the waiting capture ends without a word written.
    void cancel();
    bool isWaiting() const { return wait_.has_value(); }

    void setHandsFree(bool on);
    bool handsFree() const { return handsFree_; }

    // "steady", "settling" or nothing, for the newest reading.
    QString steadiness() const;
    // Whether the newest reading ends a steady run of readings made while the selected pin was
    // selected: until then what the meter reads is the last pin's, a lifted probe's or a settling one's.
    bool steadyOnSelectedPin() const;
    // What hands-free capture needs from the technician now, if anything.
    QString handsFreeHint(const QString& keyName) const;

signals:
    void said(const QString& message);
    void waitingChanged(bool waiting);
    void captureEnded(harnvik::meter::CaptureTone tone);
    // A diode or resistance reading was entered for the pin: the guide moves on from it, as the
    // field's capture moves it on.
    void unpoweredCaptured(const harnvik::MeasurementPoint& point);

private:
    void evaluate();
    void write(const MeasurementPoint& point, const SteadyRun& run);
    void refuse(Refusal refusal);
    void stopWaiting();
    void pinSelected();
    void noteSelection();
    bool steadyAfter(std::uint64_t sequence) const;

    Board& board_;
    MeterSession& session_;
    QTimer* waitTimer_;
    std::optional<CaptureWait> wait_;
    const MeasurementPoint* waitingPin_ = nullptr;
    bool handsFree_ = false;
    const MeasurementPoint* selected_ = nullptr; // as last seen: another one is a pin chosen by hand
    std::uint64_t selectedThrough_ = 0;          // the newest reading when it was selected
    bool datingKey_ = false;                     // readings read for the key wait for it
    bool entering_ = false;                      // a capture moves the selection on
};

} // namespace harnvik::meter
