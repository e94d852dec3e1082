#pragma once

#include "guide/reading_kind.h"
#include "meter/capture.h"
#include "meter/sigrok_output.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace harnvik::meter {

// When readings count as steady, when a reading counts as made after the capture key, how long a
// meter counts as live, when a waiting capture gives up and when a reading may be captured
// hands-free. Times are in milliseconds of a monotonic clock the
// caller reads; nothing here reads a clock.
//
// Handheld meters on serial or USB send about 2 to 4 readings a second (their displays refresh at
// that pace), a few slow ones every 2 s; bench meters send from several to tens a second. The
// steady window (3 readings over 0.4 s) is one or two display refreshes of a handheld meter: short
// enough not to slow the technician down, long enough that a climbing value cannot pass as steady.
//
// Readings agree when max - min is within the kind's steady tolerance (guide/reading_kind.h): the
// largest of a part of the largest |value|, counts of the coarsest last digit the meter printed, and
// a floor (in the mV range 3 counts is 30 µV: a ground pin would never settle).
struct SteadyRules {
    int steadyReadings; // consecutive agreeing readings that make a steady run
    std::int64_t steadySpanMs;

    // A reading is made after an event when the line before it arrived after the event, and it
    // arrived at least this part of the meter's pace after that line: a meter measures between two
    // lines, and lines read together were measured before they were read.
    double madeAfterPace;

    std::size_t paceIntervals; // the pace is the median of this many recent intervals
    std::int64_t liveAtLeastMs;
    double liveIntervals;
    std::int64_t giveUpAtLeastMs;
    double giveUpIntervals;

    // sigrok-cli prints a last "0 µV" as it dies (about 12 ms before it exits): a reading counts only
    // once a later reading came, or the stream was seen alive this long after it.
    std::int64_t dyingLineMs;

    // Hands-free: what may be captured, and what shows that the probe left the last contact (see
    // ReadingHistory::handsFreeRun).
    double handsFreeMinVolts;
    int movedReadings;
    std::int64_t movedSpanMs;

    // The readings kept: those of this long before the newest, at least this many (the pace and a
    // slow meter's run need them), never more than the cap, which holds the time at 10k readings/s.
    std::int64_t keepForMs;
    std::size_t keepAtLeast;
    std::size_t keepAtMost;
};

inline constexpr SteadyRules steadyRules{
    .steadyReadings = 3,
    .steadySpanMs = 400,
    .madeAfterPace = 0.5,
    .paceIntervals = 15,
    .liveAtLeastMs = 1000,
    .liveIntervals = 2.5,
    .giveUpAtLeastMs = 3000,
    .giveUpIntervals = 5.0,
    .dyingLineMs = 50,
    .handsFreeMinVolts = 0.1,
    .movedReadings = 2,
    .movedSpanMs = 300,
    .keepForMs = 2000,
    .keepAtLeast = 64,
    .keepAtMost = 50000,
};
static_assert(steadyRules.keepForMs > steadyRules.steadySpanMs);
static_assert(steadyRules.keepAtLeast > steadyRules.paceIntervals);
static_assert(static_cast<std::int64_t>(steadyRules.keepAtMost) >= steadyRules.keepForMs * 20,
              "twice the time kept at 10 readings a millisecond");

// What differs between the kinds of reading beyond their tolerance. On a rail with capacitors diode
// and resistance readings climb for seconds: their steady run spans at least a second, and no
// reading of the last trendSpanMs may begin a steady rise or fall, up to the newest, of more than
// the tolerance. In those modes OL is a probe in the air: a key captures it, hands-free never, and
// it counts as lifted; the 0.1 V floor and the ground-pin rule are DC's alone, since a short reads
// 0.000 V or 0.2 Ω, which is what those modes look for.
struct KindSteadiness {
    harnvik::ReadingKind kind;
    std::int64_t steadySpanMs;
    std::int64_t trendSpanMs; // 0: no trend rule
    bool groundRules;         // the hands-free floor and the ground-pin rule apply
    bool openIsLifted;        // OL is a reading of the kind, a probe in the air
};

inline constexpr std::array<KindSteadiness, 3> kindSteadiness{{
    {harnvik::ReadingKind::DcVolts, steadyRules.steadySpanMs, 0, true, false},
    {harnvik::ReadingKind::Diode, 1000, 2000, false, true},
    {harnvik::ReadingKind::Resistance, 1000, 2000, false, true},
}};
static_assert(kindSteadiness.size() == harnvik::readingKinds.size());

constexpr const KindSteadiness& steadinessOf(harnvik::ReadingKind kind) {
    for (const KindSteadiness& row : kindSteadiness)
        if (row.kind == kind)
            return row;
    return kindSteadiness.front();
}
static_assert(steadyRules.keepForMs >= steadinessOf(harnvik::ReadingKind::Diode).trendSpanMs &&
              steadyRules.keepForMs >= steadinessOf(harnvik::ReadingKind::Resistance).trendSpanMs);

// Which kinds the history reads as readings: a meter's session reads every kind, as a capture sends
// each where it belongs; DC volts alone refuses diode and resistance lines as a field would.
enum class KindsRead : std::uint8_t { DcVoltsOnly, Every };

// One reading of the first channel as the rules see it.
struct TimedReading {
    std::uint64_t sequence = 0;
    std::int64_t atMs = 0;
    std::optional<Refusal> refusal; // why a capture would refuse it; none for a reading of a kind read
    harnvik::ReadingKind kind = harnvik::ReadingKind::DcVolts; // meaningful without a refusal
    bool open = false;                                         // OL of a diode or resistance reading
    double value = 0;           // in the kind's unit (V or Ω); meaningful without a refusal, unless open
    double count = 0;           // one count of the last digit the meter printed, in that unit
    std::string text;           // what a capture writes: a plain decimal in the unit, or "OL"
    bool confirmed = false;     // not sigrok-cli's dying line
    bool startsStretch = false; // the first reading of an acquisition
};

// Whether the readings, of one kind and compared in its unit, agree with one another; open readings
// agree with open ones alone.
class Agreement {
public:
    void add(const TimedReading& reading);
    bool holds() const;
    bool holdsWith(const TimedReading& reading) const;

private:
    bool any_ = false;
    bool mixed_ = false; // of two kinds, or open beside a value
    harnvik::ReadingKind kind_ = harnvik::ReadingKind::DcVolts;
    bool open_ = false;
    double min_ = 0;
    double max_ = 0;
    double largestMagnitude_ = 0;
    double largestCount_ = 0;
};

bool agree(const TimedReading& a, const TimedReading& b);

// A steady run: consecutive agreeing readings; its value is its newest reading's. A run is found from
// its newest reading back to as far as it needs to be steady (and, where asked, to hold a reading made
// after an event), not to its very beginning.
struct SteadyRun {
    std::uint64_t firstSequence = 0;
    std::uint64_t lastSequence = 0;
    std::int64_t firstAtMs = 0;
    std::int64_t lastAtMs = 0;
    int readings = 0;
    harnvik::ReadingKind kind = harnvik::ReadingKind::DcVolts;
    bool open = false;
    double value = 0;
    double count = 0;
    std::string text;
};

// The recent readings with their arrival times, and what the rules make of them. Readings are kept by
// time, so that a fast meter's run still spans the steady window.
class ReadingHistory {
public:
    explicit ReadingHistory(KindsRead kinds = KindsRead::DcVoltsOnly)
        : kindsRead_(kinds) {}

    // Lines read together arrive with the first of them: the caller reads the clock once per read.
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
    // The same, holding at least one reading made after the event.
    std::optional<SteadyRun> steadyRunMadeAfter(std::int64_t nowMs, std::int64_t eventMs) const;

    // Hands-free: a capture, by key or by itself, ends the contact it took; so does a pin chosen by
    // hand, at the newest reading: what the probe touches then belongs to no pin chosen after it.
    void capturedThrough(std::uint64_t sequence);
    void pinChosenByHand();
    // A steady run hands-free capture may take into a pin: a DC voltage of at least 0.1 V on a pin
    // that does not expect ground, or a diode or resistance reading that is not open; and a probe
    // that left the last contact. It left when, since the contact
    // ended, at least 2 readings over at least 0.3 s were below 0.1 V or not capturable (none agreeing
    // with the contact's value between them: a bounce), the run lying wholly after them; or when the
    // run lies after the contact and its value differs from the contact's by more than the readings'
    // agreement allows. A scratchy contact that never reads below 0.1 V is no move.
    std::optional<SteadyRun> handsFreeRun(std::int64_t nowMs, bool pinExpectsGround) const;
    // The probe has been lifted since the contact ended, or there was none.
    bool probeMoved() const { return !contact_ || movedThrough_.has_value(); }

private:
    struct Contact {
        std::uint64_t through;               // the last reading of the contact
        std::optional<TimedReading> reading; // its value; none when that reading was not capturable
    };

    std::optional<SteadyRun> findRun(std::int64_t nowMs, std::uint64_t after,
                                     std::optional<std::int64_t> madeAfterMs) const;
    bool isMadeAfter(std::size_t index, std::int64_t eventMs, std::int64_t leastGapMs) const;
    void endContact(const TimedReading* last);
    void confirmThrough(std::size_t index);
    void trackMovement(const TimedReading& reading);

    bool risesOrFallsBeyondTolerance(std::size_t last) const;
    bool isAway(const TimedReading& reading) const;

    KindsRead kindsRead_;
    std::deque<TimedReading> readings_;
    std::uint64_t nextSequence_ = 1;
    bool newStretch_ = true;

    std::optional<Contact> contact_;
    std::optional<std::uint64_t> movedThrough_; // the last reading of the lift since the contact
    int awayCount_ = 0;
    std::int64_t awayFirstAtMs_ = 0;
};

// A capture key pressed at keyAtMs takes the first steady run that holds a reading made after the
// key, or gives up after the larger of 3 s and 5 reading intervals. A meter that answers with its
// latest finished value is believed only from one of its measurement periods after the key on.
class CaptureWait {
public:
    enum class Outcome : std::uint8_t { Waiting, Captured, GaveUp };
    struct Step {
        Outcome outcome;
        std::optional<SteadyRun> run;
    };

    explicit CaptureWait(std::int64_t keyAtMs, std::int64_t measurementWaitMs = 0)
        : keyAtMs_(keyAtMs)
        , measurementWaitMs_(measurementWaitMs) {}
    std::int64_t keyAtMs() const { return keyAtMs_; }
    // The event a reading must be made after.
    std::int64_t madeAfterMs() const { return keyAtMs_ + measurementWaitMs_; }
    Step check(const ReadingHistory& history, std::int64_t nowMs) const;

private:
    std::int64_t keyAtMs_;
    std::int64_t measurementWaitMs_;
};

} // namespace harnvik::meter
