#pragma once

#include "meter/in_program_meter.h"
#include "meter/practice_probe.h"

#include <optional>

class QTimer;

namespace harnvik {
class Board;
struct MeasurementPoint;
} // namespace harnvik

namespace harnvik::meter {

inline constexpr auto practiceDevice = "practice";

// The voltage the practice meter reads on a pin: the value the window shows for it ("V ~3.98V"),
// or the middle of its range where it shows none; a few mV on a ground pin; and a faulty value on
// a few pins, so that a capture can turn a field red too.
double practiceVolts(const MeasurementPoint& point);

// A meter for trying the capture without one: it plays a probe on the guide's selected pin, which
// moves when another pin is selected, at a handheld's pace.
class PracticeMeter : public InProgramMeter {
    Q_OBJECT
public:
    PracticeMeter(Board& board, QObject* parent = nullptr);

    QString device() const override;
    QString model() const override;
    void start() override;
    void stop() override;
    bool isRunning() const override;

private:
    void followSelection();
    void read();

    Board& board_;
    QTimer* timer_;
    PracticeProbe probe_;
    std::optional<const MeasurementPoint*> onPin_; // nullopt until started; nullptr in the air
};

} // namespace harnvik::meter
