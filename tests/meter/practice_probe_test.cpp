/*
 * Drives the practice probe through a bench that parses each line it prints, as sigrok-cli's
 * output, into a reading history, with a clock that steps one reading interval per reading.
 * Parameterised cases move the probe between pins and press the capture key at once; others check
 * that a settled pin stays steady, that hands-free capture takes each pin once, that no pin reads
 * as air, and that the handheld display formats values. Capture decisions come from CaptureWait
 * and ReadingHistory, so these tests pin down how the probe's lift, climb and noise meet those
 * rules.
 */
#include "meter/practice_probe.h"
#include "meter/sigrok_output.h"
#include "meter/steady_reading.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace harnvik::meter {
namespace {

// The bench clock steps by this much per reading, so limits written in intervals follow the
// probe's own pace.
constexpr std::int64_t interval = PracticeProbe::readingIntervalMs;

// The probe's readings go through sigrok-cli's parser and the steady rules, arriving at its pace.
struct Bench {
    PracticeProbe probe;
    ReadingHistory history;
    std::int64_t nowMs = 0;

    // The clock is advanced first, so the first reading is stamped one interval in, never at zero,
    // and stamps rise strictly.
    MeterLine read() {
        nowMs += interval;
        const std::optional<MeterLine> line = parseMeterLine(probe.nextLine());
        EXPECT_TRUE(line.has_value());
        history.aliveAt(nowMs);
        history.add(*line, nowMs);
        return *line;
    }
    // Readings until the capture key pressed now takes one, or the wait gives up.
    std::optional<SteadyRun> captureFromNow() {
        // The wait starts at the key's moment; the loop ends only when it reports Captured or
        // GaveUp.
        const CaptureWait wait(nowMs);
        for (;;) {
            read();
            // The time checked is one millisecond past the reading just stamped nowMs, as the
            // other tests ask the history.
            const CaptureWait::Step step = wait.check(history, nowMs + 1);
            if (step.outcome == CaptureWait::Outcome::Captured)
                return step.run;
            if (step.outcome == CaptureWait::Outcome::GaveUp)
                return std::nullopt;
        }
    }
};

struct Move {
    const char* name;
    double fromVolts;
    double toVolts;
};

class PracticeProbeMoves : public ::testing::TestWithParam<Move> {};

// The key pressed the moment another pin is chosen: the capture comes within the wait, reads the
// new pin and never the old one, and the probe's readings went through the air and a climb first.
TEST_P(PracticeProbeMoves, aCaptureRightAfterTheMoveReadsTheNewPin) {
    // Ten readings let the probe settle on the starting pin before it moves.
    const Move move = GetParam();
    Bench bench;
    bench.probe.moveTo(move.fromVolts);
    for (int i = 0; i < 10; ++i)
        bench.read();
    bench.probe.moveTo(move.toVolts);
    const std::int64_t keyAtMs = bench.nowMs;
    const std::optional<SteadyRun> run = bench.captureFromNow();
    ASSERT_TRUE(run.has_value());
    // The capture must come within nine reading intervals of the key.
    EXPECT_LE(run->lastAtMs - keyAtMs, 9 * interval);
    // The tolerance is 0.5% of the target or 2 mV, whichever is larger: 7.3 V allows 0.0365 V,
    // ground at 0.003 V allows 0.002 V.
    EXPECT_NEAR(run->value, move.toVolts, std::max(0.005 * move.toVolts, 0.002));

    const auto& readings = bench.history.readings();
    // The first reading stamped after the key is the first one taken after the move.
    std::size_t first = 0;
    while (readings[first].atMs <= keyAtMs)
        ++first;
    // Each of the lifted readings must read under 1 mV.
    for (int lifted = 0; lifted < PracticeProbe::liftedReadings; ++lifted)
        EXPECT_LT(std::abs(readings[first + lifted].value), 0.001) << "in the air";
    // For a target of 7.3 V, the first reading after the lift must be under 6.57 V.
    if (move.toVolts > 1.0) { // a climb, not a jump
        EXPECT_LT(readings[first + PracticeProbe::liftedReadings].value, 0.9 * move.toVolts);
    }
}

INSTANTIATE_TEST_SUITE_P(Pins, PracticeProbeMoves,
                         ::testing::Values(Move{"to the next 3.6 V pin", 3.6, 3.6},
                                           Move{"up to 7.3 V", 3.6, 7.3}, Move{"down to ground", 7.3, 0.003},
                                           Move{"to a dead output", 3.98, 0.41},
                                           Move{"to the 11.5 V input", 0.004, 11.5},
                                           Move{"from ground to 5 V", 0.002, 5.0}),
                         testing::CaseName());

// Six readings let the probe settle before the noise is checked.
TEST(PracticeProbe, settledItStaysSteadyWithAFewCountsOfNoise) {
    Bench bench;
    bench.probe.moveTo(3.6);
    for (int i = 0; i < 6; ++i)
        bench.read();
    std::set<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        const MeterLine line = bench.read();
        EXPECT_EQ(line.coupling, Coupling::DC);
        shown.insert(line.voltsText);
        // The history must report a steady run after every one of the forty readings, so the noise
        // never breaks it.
        EXPECT_TRUE(bench.history.steadyRun(bench.nowMs + 1).has_value()) << line.display;
    }
    // Exactly the settled value and one count either side: 3.600 is shown as "3.6".
    EXPECT_EQ(shown, (std::set<std::string>{"3.599", "3.6", "3.601"}));
}

// Hands-free capture takes each pin once: the lift between pins is the probe leaving its contact.
TEST(PracticeProbe, handsFreeFillsEachPinOnce) {
    Bench bench;
    // 3.6 V appears twice in a row; the lift between them is what lets the second pin be captured
    // too.
    for (const double volts : {3.6, 3.6, 7.3, 0.41, 5.0}) {
        bench.probe.moveTo(volts);
        int captures = 0;
        for (int i = 0; i < 20; ++i) {
            bench.read();
            if (const std::optional<SteadyRun> run = bench.history.handsFreeRun(bench.nowMs + 1, false)) {
                EXPECT_NEAR(run->value, volts, 0.005 * volts);
                // Marking the run as captured stops the same readings from being taken again on
                // the next pass.
                bench.history.capturedThrough(run->lastSequence);
                ++captures;
            }
        }
        EXPECT_EQ(captures, 1) << volts << " V";
    }
}

TEST(PracticeProbe, withoutAPinItStaysInTheAir) {
    Bench bench;
    // With no pin, every reading must stay under 1 mV.
    bench.probe.moveTo(std::nullopt);
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(std::abs(std::stod(bench.read().voltsText)), 0.001);
}

struct Shown {
    const char* name;
    double volts;
    int countsOffset;
    const char* display;
};

class HandheldDisplay : public ::testing::TestWithParam<Shown> {};

TEST_P(HandheldDisplay, showsTheDigitsOfA6000CountMeter) {
    // 7.3 V with one count off shows "7.29 V", a count being 0.01 V at that range; 5.99996 V
    // rounds into "6.000 V".
    EXPECT_EQ(handheldDisplay(GetParam().volts, GetParam().countsOffset), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HandheldDisplay,
    ::testing::Values(Shown{"ground", 0.003, 0, "3.0 mV"}, Shown{"air below zero", 0.0, -1, "-0.1 mV"},
                      Shown{"under the volt range", 0.5999, 0, "599.9 mV"}, Shown{"volts", 3.6, 1, "3.601 V"},
                      Shown{"rounded up into the next range", 5.99996, 0, "6.000 V"},
                      Shown{"tens of volts", 7.3, -1, "7.29 V"}, Shown{"input", 11.5, 0, "11.50 V"},
                      Shown{"hundreds", 230.0, 0, "230.0 V"}),
    testing::CaseName());

} // namespace
} // namespace harnvik::meter
