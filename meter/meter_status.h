#pragma once

#include "guide/reading_check.h"

#include <QObject>
#include <QString>

namespace harnvik {
class Board;
class FittedLabel;
} // namespace harnvik

namespace harnvik::meter {

class MeterSession;

// What the meter window tells: the meter and its connection, the reading and its age, the
// steadiness, the selected pin with the verdict the reading would get, and the last message. Its
// labels are the window's, placed by it: plain text in lines of their own that never grow, so that
// no control moves under the pointer when one of them changes.
class MeterStatus : public QObject {
    Q_OBJECT
public:
    MeterStatus(Board& board, MeterSession& session, const QString& practiceDevice, QWidget& window);

    FittedLabel* model() const { return model_; }
    FittedLabel* status() const { return status_; }
    FittedLabel* reading() const { return reading_; }
    FittedLabel* age() const { return age_; }
    FittedLabel* steadiness() const { return steadiness_; }
    FittedLabel* target() const { return target_; }
    FittedLabel* message() const { return message_; }

    void showSession();
    // The reading, its age and the selected pin's verdict.
    void refresh();
    // The target's line takes the verdict's colour only once the reading is steady on the selected
    // pin: a lifted or settling probe, or one still on the last pin, would flash it red.
    void showSteadiness(const QString& steadiness, bool steadyOnSelectedPin);
    void say(const QString& message);

private:
    void showReading();
    void paintVerdict();

    Board& board_;
    MeterSession& session_;
    QString practiceDevice_;
    FittedLabel* model_;
    FittedLabel* status_;
    FittedLabel* reading_;
    FittedLabel* age_;
    FittedLabel* steadiness_;
    FittedLabel* target_;
    FittedLabel* message_;
    ReadingStatus verdict_ = ReadingStatus::Blank; // of the reading on the selected pin
    bool steadyOnSelectedPin_ = false;
};

} // namespace harnvik::meter
