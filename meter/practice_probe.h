#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace harnvik::meter {

// A probe as a technician moves it, read by a handheld meter: lifted from one pin it reads the air
// for two readings, then it lands on the next pin and settles on that pin's voltage within about
// half a second, with a count of noise either way. Its readings are the lines sigrok-cli prints for
// a handheld: "P1: 3.601 V DC AUTO".
class PracticeProbe {
public:
    // 3 readings a second: a handheld's pace.
    static constexpr int readingIntervalMs = 333;
    static constexpr int liftedReadings = 2;
    // The landed readings approach the pin's voltage with this time constant; the first is taken
    // this long after landing.
    static constexpr int settlingTimeConstantMs = 70;
    static constexpr int noiseCounts = 1;

    // To another pin, whose voltage it will read; nullopt keeps it in the air.
    void moveTo(std::optional<double> volts);
    // The next reading, one line without its end.
    std::string nextLine();

private:
    std::optional<double> target_;
    int liftedLeft_ = 0;
    int landedReadings_ = 0;
    std::minstd_rand random_{20261214};
};

// A value as a 6000-count handheld shows it: "512.3 mV", "3.601 V", "12.30 V", "123.4 V".
std::string handheldDisplay(double volts, int countsOffset = 0);

} // namespace harnvik::meter
