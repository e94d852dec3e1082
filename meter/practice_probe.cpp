/*
 * Turns volts into the text a 6000-count handheld shows, and plays the practice probe's readings.
 * moveTo restarts the lift and the settling. Each nextLine call, one per reading interval, gives
 * the air while the probe is lifted, then a value rising toward the pin's voltage, shown with a
 * count of random noise.
 */
#include "meter/practice_probe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace harnvik::meter {

namespace {

// The ranges of a 6000-count handheld: below the bound, the value is shown with these decimals of
// this unit.
struct DisplayRange {
    double belowVolts;
    double unitVolts;
    int decimals;
    const char* unit;
};
constexpr std::array<DisplayRange, 4> displayRanges{{
    {0.6, 1e-3, 1, "mV"},
    {6.0, 1.0, 3, "V"},
    {60.0, 1.0, 2, "V"},
    {600.0, 1.0, 1, "V"},
}};
static_assert(displayRanges.size() == 4);

// Readings after landing beyond which the probe has long settled.
constexpr int settledReadings = 100;

} // namespace

std::string handheldDisplay(double volts, int countsOffset) {
    const DisplayRange* range = &displayRanges.back();
    for (const DisplayRange& candidate : displayRanges) {
        if (std::abs(volts) < candidate.belowVolts) {
            range = &candidate;
            break;
        }
    }
    // One count is the smallest step of the range. For example, 0.5123 V falls in the mV range,
    // whose count is 1e-4 V: that is 5123 counts, shown as "512.3 mV".
    const double count = range->unitVolts * std::pow(10.0, -range->decimals);
    const long long counts = std::llround(volts / count) + countsOffset;
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f %s", range->decimals,
                  static_cast<double>(counts) * std::pow(10.0, -range->decimals), range->unit);
    return text.data();
}

void PracticeProbe::moveTo(std::optional<double> volts) {
    target_ = volts;
    liftedLeft_ = liftedReadings;
    landedReadings_ = 0;
}

std::string PracticeProbe::nextLine() {
    std::uniform_int_distribution<int> noise(-noiseCounts, noiseCounts);
    double volts = 0.0; // a probe in the air
    if (liftedLeft_ > 0) {
        --liftedLeft_;
    } else if (target_) {
        // The first landed reading is taken one time constant in, at 63% of the voltage. The next,
        // at 403 ms, is within 0.4% of it.
        const double sinceLanding = settlingTimeConstantMs + landedReadings_ * readingIntervalMs;
        volts = *target_ * (1.0 - std::exp(-sinceLanding / settlingTimeConstantMs));
        landedReadings_ = std::min(landedReadings_ + 1, settledReadings);
    }
    return "P1: " + handheldDisplay(volts, noise(random_)) + " DC AUTO";
}

} // namespace harnvik::meter
