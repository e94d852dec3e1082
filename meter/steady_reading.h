#pragma once

#include "meter/capture.h"
#include "meter/sigrok_output.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace harnvik::meter {

// When readings count as steady, how long a meter counts as live, when a waiting capture gives up
// and when a reading may be captured hands-free. Times are in milliseconds of a monotonic clock the
// caller reads; nothing here reads a clock.
//
// Handheld meters on serial or USB send about 2 to 4 readings a second (their displays refresh at
// that pace), a few slow ones every 2 s; bench meters send from several to tens a second. The
// steady window (3 readings over 0.4 s) is one or two display refreshes of a handheld meter: short
// enough not to slow the technician down, long enough that a climbing value cannot pass as steady.
struct SteadyRules {
    // Readings agree when max - min is within the largest of these three.
    double relativeTolerance; // of the largest |value|
    int lastDigitCounts;      // counts of the coarsest last digit the meter printed
    double floorVolts;        // in the mV range 3 counts is 30 µV: a ground pin would never settle

    int steadyReadings; // consecutive agreeing readings that make a steady run
    std::int64_t steadySpanMs;

    std::size_t paceIntervals; // the pace is the median of this many recent intervals
    std::int64_t liveAtLeastMs;
    double liveIntervals;
    std::int64_t giveUpAtLeastMs;
    double giveUpIntervals;

    // sigrok-cli prints a last "0 µV" as it dies (about 12 ms before it exits): a reading counts only
    // once a later reading came, or the stream was seen alive this long after it.
    std::int64_t dyingLineMs;

    // Hands-free: what may be captured, and what shows that the probe left the last pin.
    double handsFreeMinVolts;
    int movedReadings;
    std::int64_t movedSpanMs;
};

inline constexpr SteadyRules steadyRules{
    .relativeTolerance = 0.005,
    .lastDigitCounts = 3,
    .floorVolts = 0.002,
    .steadyReadings = 3,
    .steadySpanMs = 400,
    .paceIntervals = 15,
    .liveAtLeastMs = 1000,
    .liveIntervals = 2.5,
    .giveUpAtLeastMs = 3000,
    .giveUpIntervals = 4.0,
    .dyingLineMs = 50,
    .handsFreeMinVolts = 0.1,
    .movedReadings = 2,
    .movedSpanMs = 300,
};

// One reading of the first channel as the rules see it.
struct TimedReading {
    std::uint64_t sequence = 0;
    std::int64_t atMs = 0;
    std::optional<Refusal> refusal; // why a capture would refuse it; none for a DC voltage
    double volts = 0;               // meaningful without a refusal
    double countVolts = 0;          // one count of the last digit the meter printed, in volts
    std::string text;               // what a capture writes: a plain decimal in volts
    bool confirmed = false;         // not sigrok-cli's dying line
    bool startsStretch = false;     // the first reading of an acquisition
};

// Whether the readings, compared in volts, agree with one another.
class Agreement {
public:
    void add(const TimedReading& reading);
    bool holds() const;
    bool holdsWith(const TimedReading& reading) const;

private:
    bool any_ = false;
    double min_ = 0;
    double max_ = 0;
    double largestMagnitude_ = 0;
    double largestCount_ = 0;
};

bool agree(const TimedReading& a, const TimedReading& b);

// A steady run: consecutive agreeing readings; its value is its newest reading's.
struct SteadyRun {
    std::uint64_t firstSequence = 0;
    std::uint64_t lastSequence = 0;
    std::int64_t firstAtMs = 0;
    std::int64_t lastAtMs = 0;
    int readings = 0;
    double volts = 0;
    std::string text;
};

// The recent readings with their arrival times, and what the rules make of them.
class ReadingHistory {
public:
    static constexpr std::size_t capacity = 256;

    void add(const MeterLine& line, std::int64_t atMs);
    // The acquisition was seen running at this time: what came long enough before it was no dying
    // line.
    void aliveAt(std::int64_t atMs);
    // The acquisition ended: an unconfirmed reading was its dying line, and no run spans the gap.
    void streamEnded();
    void clear();

    const std::deque<TimedReading>& readings() const { return readings_; }
    const TimedReading* newest() const { return readings_.empty() ? nullptr : &readings_.back(); }

    // The median of the recent intervals between readings; nullopt before there are two.
    std::optional<std::int64_t> paceMs() const;
    std::int64_t liveForMs() const;
    std::int64_t giveUpAfterMs() const;
    bool isLive(std::int64_t nowMs) const;

    // The steady run that ends at the newest confirmed reading, of readings after the given
    // sequence number; nullopt unless that reading is live, capturable and steady.
    std::optional<SteadyRun> steadyRun(std::int64_t nowMs, std::uint64_t after = 0) const;

    // Hands-free: any capture, by key or by itself, ends the contact it took.
    void capturedThrough(std::uint64_t sequence);
    // Whether hands-free capture may take the run into a pin: a DC voltage of at least 0.1 V, a pin
    // that does not expect ground, and a probe that moved since the last capture, the run lying
    // wholly after that move. A run that reaches back into the move is not taken; handsFreeRun
    // looks only after it.
    bool handsFreeMayTake(const SteadyRun& run, bool pinExpectsGround) const;
    std::optional<SteadyRun> handsFreeRun(std::int64_t nowMs, bool pinExpectsGround) const;
    bool probeMoved() const { return !lastCapture_ || movedThrough_.has_value(); }

private:
    void confirmThrough(std::size_t index);
    void trackMovement(std::size_t index);
    bool isAway(std::size_t index) const;

    std::deque<TimedReading> readings_;
    std::uint64_t nextSequence_ = 1;
    bool newStretch_ = true;

    std::optional<std::uint64_t> lastCapture_;
    std::optional<std::uint64_t> movedThrough_; // the last reading of the move since the capture
    int awayCount_ = 0;
    std::int64_t awayFirstAtMs_ = 0;
    bool streakMoved_ = false; // the current streak of readings away is already a move
};

// A capture key pressed at keyAtMs takes the first steady run with a reading that arrived after the
// key, or gives up after the larger of 3 s and 4 reading intervals.
class CaptureWait {
public:
    enum class Outcome : std::uint8_t { Waiting, Captured, GaveUp };
    struct Step {
        Outcome outcome;
        std::optional<SteadyRun> run;
    };

    explicit CaptureWait(std::int64_t keyAtMs)
        : keyAtMs_(keyAtMs) {}
    std::int64_t keyAtMs() const { return keyAtMs_; }
    Step check(const ReadingHistory& history, std::int64_t nowMs) const;

private:
    std::int64_t keyAtMs_;
};

} // namespace harnvik::meter
