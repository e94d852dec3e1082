// The capture key takes only a reading made after it: meters of each kind, at 0.5, 2 and 20 readings
// a second, the key at every tenth of the meter's period, the probe moved from the previous pin 50 ms
// before the key or steady on the pin all along.
#include "meter/latest_value_meters.h"
#include "meter/steady_reading.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace harnvik::meter::made_after {
namespace {

constexpr double previousPinVolts = 3.6118;
constexpr double thisPinVolts = 0.512;
constexpr std::int64_t movedBeforeKeyMs = 50;
constexpr std::int64_t stepMs = 5; // how often the window's clock looks

enum class MeterKind : std::uint8_t {
    MeasuresWhenAsked,    // a bench meter: it takes its value when asked, just after its last answer
    MeasuresWhenSending,  // the value at the moment the line leaves the meter
    SendsThePeriodBefore, // a handheld: each packet carries its average over the period before it
    SendsOnePeriodLate,   // a handheld whose packet carries the period before that
    AnswersLatestValue,   // measures every measurementMs by itself; asked, answers its last value
};

struct Meter {
    const char* name;
    MeterKind kind;
    std::int64_t paceMs;
    std::int64_t measurementMs = 0; // a latest-value meter's own period
};

struct Probe {
    std::int64_t movedAtMs; // before it, the previous pin's value
    double at(std::int64_t ms) const { return ms < movedAtMs ? previousPinVolts : thisPinVolts; }
    double averageOver(std::int64_t fromMs, std::int64_t toMs) const {
        if (toMs <= movedAtMs)
            return previousPinVolts;
        if (fromMs >= movedAtMs)
            return thisPinVolts;
        const double after = static_cast<double>(toMs - movedAtMs) / static_cast<double>(toMs - fromMs);
        return previousPinVolts + (thisPinVolts - previousPinVolts) * after;
    }
};

std::string lineFor(double volts) {
    char text[32];
    std::snprintf(text, sizeof text, "P1: %.4f V DC", volts);
    return text;
}

// What the meter sends at sentMs, its lines leaving every paceMs from 0 on.
double valueSent(const Meter& meter, const Probe& probe, std::int64_t sentMs, std::int64_t measureOffsetMs) {
    switch (meter.kind) {
    case MeterKind::MeasuresWhenAsked:
        return probe.at(sentMs - meter.paceMs);
    case MeterKind::MeasuresWhenSending:
        return probe.at(sentMs);
    case MeterKind::SendsThePeriodBefore:
        return probe.averageOver(sentMs - meter.paceMs, sentMs);
    case MeterKind::SendsOnePeriodLate:
        return probe.averageOver(sentMs - 2 * meter.paceMs, sentMs - meter.paceMs);
    case MeterKind::AnswersLatestValue: {
        const std::int64_t since = sentMs - measureOffsetMs;
        return probe.at(measureOffsetMs + since / meter.measurementMs * meter.measurementMs);
    }
    }
    return 0;
}

struct Outcome {
    std::optional<std::string> written;
    std::int64_t afterKeyMs = 0;
};

Outcome pressKey(const Meter& meter, const Probe& probe, std::int64_t keyAtMs, std::int64_t measureOffsetMs,
                 std::int64_t measurementWaitMs) {
    ReadingHistory history;
    const CaptureWait wait(keyAtMs, measurementWaitMs);
    std::int64_t nextLineMs = 0;
    for (std::int64_t now = 0; now < keyAtMs + 30000; now += stepMs) {
        for (; nextLineMs <= now; nextLineMs += meter.paceMs) {
            history.aliveAt(nextLineMs);
            history.add(*parseMeterLine(lineFor(valueSent(meter, probe, nextLineMs, measureOffsetMs))),
                        nextLineMs);
        }
        history.aliveAt(now);
        if (now < keyAtMs)
            continue;
        const CaptureWait::Step step = wait.check(history, now);
        if (step.outcome == CaptureWait::Outcome::Captured)
            return {step.run->text, now - keyAtMs};
        if (step.outcome == CaptureWait::Outcome::GaveUp)
            return {std::nullopt, now - keyAtMs};
    }
    return {std::nullopt, -1};
}

const Meter meters[] = {
    {"asked at 0.5 readings/s", MeterKind::MeasuresWhenAsked, 2000},
    {"asked at 2 readings/s", MeterKind::MeasuresWhenAsked, 500},
    {"asked at 20 readings/s", MeterKind::MeasuresWhenAsked, 50},
    {"sending at 0.5 readings/s", MeterKind::MeasuresWhenSending, 2000},
    {"sending at 2 readings/s", MeterKind::MeasuresWhenSending, 500},
    {"sending at 20 readings/s", MeterKind::MeasuresWhenSending, 50},
    {"a handheld at 0.5 readings/s", MeterKind::SendsThePeriodBefore, 2000},
    {"a handheld at 2 readings/s", MeterKind::SendsThePeriodBefore, 500},
    {"a handheld at 20 readings/s", MeterKind::SendsThePeriodBefore, 50},
    {"a handheld one period late at 2 readings/s", MeterKind::SendsOnePeriodLate, 500},
    {"latest value, polled at 20/s, measuring at 5/s", MeterKind::AnswersLatestValue, 50, 200},
    {"latest value, polled at 2/s, measuring at 5/s", MeterKind::AnswersLatestValue, 500, 200},
    {"latest value, polled at 2/s, measuring at 2.5/s", MeterKind::AnswersLatestValue, 500, 400},
};

void PrintTo(const Meter& meter, std::ostream* os) {
    *os << meter.name;
}

class KeyPhases : public ::testing::TestWithParam<Meter> {
protected:
    // The key at each tenth of the meter's period, after 10 lines of the previous pin; a
    // latest-value meter's own measurements at another phase each time.
    template <typename Check> void atEveryPhase(Check check) const {
        const Meter& meter = GetParam();
        for (int tenth = 0; tenth < 10; ++tenth) {
            const std::int64_t keyAtMs = 10 * meter.paceMs + meter.paceMs * tenth / 10;
            const std::int64_t measureOffsetMs = meter.measurementMs * ((tenth * 3) % 10) / 10;
            check(keyAtMs, measureOffsetMs);
        }
    }
};

TEST_P(KeyPhases, NeverTakesThePreviousPinsValue) {
    const Meter& meter = GetParam();
    atEveryPhase([&](std::int64_t keyAtMs, std::int64_t measureOffsetMs) {
        const Outcome outcome =
            pressKey(meter, Probe{keyAtMs - movedBeforeKeyMs}, keyAtMs, measureOffsetMs, meter.measurementMs);
        ASSERT_TRUE(outcome.written.has_value()) << "key at " << keyAtMs << ": gave up";
        EXPECT_EQ(*outcome.written, "0.512") << "key at " << keyAtMs;
    });
}

// A probe already steady on the pin: two reading intervals and the dying line's 50 ms at most, for a
// meter that measures when it sends or is asked.
TEST_P(KeyPhases, AProbeSteadyOnThePinIsTakenWithinTwoIntervals) {
    const Meter& meter = GetParam();
    atEveryPhase([&](std::int64_t keyAtMs, std::int64_t measureOffsetMs) {
        const Outcome outcome = pressKey(meter, Probe{0}, keyAtMs, measureOffsetMs, meter.measurementMs);
        ASSERT_EQ(outcome.written, "0.512") << "key at " << keyAtMs;
        if (meter.kind == MeterKind::MeasuresWhenAsked || meter.kind == MeterKind::MeasuresWhenSending) {
            EXPECT_LE(outcome.afterKeyMs, 2 * meter.paceMs + 100) << "key at " << keyAtMs;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Meters, KeyPhases, ::testing::ValuesIn(meters), harnvik::testing::CaseName());

// Without the wait of one measurement period, a latest-value meter polled faster than it measures
// repeats the previous pin's value after the key: the table of such meters is what keeps it out.
TEST(LatestValue, WithoutTheWaitThePreviousPinsValueIsTaken) {
    const Meter meter{"latest value", MeterKind::AnswersLatestValue, 50, 200};
    int previousTaken = 0;
    for (int tenth = 0; tenth < 10; ++tenth) {
        const std::int64_t keyAtMs = 1000 + meter.measurementMs * tenth / 10;
        const Outcome outcome = pressKey(meter, Probe{keyAtMs - movedBeforeKeyMs}, keyAtMs, 0, 0);
        previousTaken += outcome.written == "3.6118" ? 1 : 0;
    }
    EXPECT_GT(previousTaken, 0);
}

struct ModelCase {
    const char* name;
    const char* device;
    const char* model;
    std::int64_t waitMs;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

class LatestValueModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(LatestValueModels, WaitOneMeasurementPeriod) {
    const ModelCase& c = GetParam();
    EXPECT_EQ(latestValueWaitMs(c.device, c.model), c.waitMs);
}

const ModelCase modelCases[] = {
    {"Agilent 34405A", "scpi-dmm:conn=tcp-raw/192.168.1.50/5025", "Agilent Technologies 34405A 1.0", 400},
    {"Keysight 34465A", "scpi-dmm:conn=usbtmc/1", "Keysight Technologies 34465A A.02.14", 400},
    {"GW Instek GDM8255A", "scpi-dmm:conn=/dev/ttyUSB0", "GW INSTEK GDM8255A 1.00", 400},
    {"OWON XDM1041", "scpi-dmm:conn=/dev/ttyUSB0:serialcomm=115200/8n1", "OWON XDM1041 V3.0.1", 400},
    {"HP 34401A asks READ?", "scpi-dmm:conn=/dev/ttyS0", "HEWLETT-PACKARD 34401A 11-5-2", 0},
    {"Siglent SDM3055 asks READ?", "scpi-dmm:conn=tcp-raw/10.0.0.2/5025", "Siglent Technologies SDM3055 1",
     0},
    {"a handheld", "uni-t-ut61e-ser:conn=/dev/ttyUSB0", "UNI-T UT61E", 0},
    {"a model name only within a word", "scpi-dmm:conn=/dev/ttyUSB0", "Acme X34405AB 1.0", 0},
    {"another driver", "demo", "Demo 34405A", 0},
};
INSTANTIATE_TEST_SUITE_P(Models, LatestValueModels, ::testing::ValuesIn(modelCases),
                         harnvik::testing::CaseName());

} // namespace
} // namespace harnvik::meter::made_after
