#include "meter/steady_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace harnvik::meter {

namespace {

// Decimal text such as "3.6012" does not land exactly on a double: a difference that is exactly the
// tolerance in the meter's digits must not fail by a rounding error.
constexpr double roundingSlack = 1e-9;

std::int64_t atLeast(std::int64_t floorMs, double intervals, std::optional<std::int64_t> paceMs) {
    if (!paceMs)
        return floorMs;
    return std::max(floorMs,
                    static_cast<std::int64_t>(std::llround(intervals * static_cast<double>(*paceMs))));
}

} // namespace

void Agreement::add(const TimedReading& reading) {
    if (!any_) {
        min_ = max_ = reading.volts;
        any_ = true;
    }
    min_ = std::min(min_, reading.volts);
    max_ = std::max(max_, reading.volts);
    largestMagnitude_ = std::max(largestMagnitude_, std::abs(reading.volts));
    largestCount_ = std::max(largestCount_, reading.countVolts);
}

bool Agreement::holds() const {
    const double tolerance = std::max({steadyRules.relativeTolerance * largestMagnitude_,
                                       steadyRules.lastDigitCounts * largestCount_, steadyRules.floorVolts});
    return max_ - min_ <= tolerance * (1 + roundingSlack);
}

bool Agreement::holdsWith(const TimedReading& reading) const {
    Agreement with = *this;
    with.add(reading);
    return with.holds();
}

bool agree(const TimedReading& a, const TimedReading& b) {
    if (a.refusal || b.refusal)
        return false;
    Agreement agreement;
    agreement.add(a);
    return agreement.holdsWith(b);
}

void ReadingHistory::add(const MeterLine& line, std::int64_t atMs) {
    TimedReading reading;
    reading.sequence = nextSequence_++;
    reading.atMs = atMs;
    CaptureResult capture = captureFrom(line, true);
    reading.refusal = capture.refusal;
    if (!reading.refusal) {
        const char* const end = capture.text.data() + capture.text.size();
        if (std::from_chars(capture.text.data(), end, reading.volts).ptr != end)
            reading.refusal = Refusal::NotVolts;
        reading.countVolts = std::pow(10.0, line.lastDigitPowerOfTen);
        reading.text = std::move(capture.text);
    }
    reading.startsStretch = std::exchange(newStretch_, false);
    if (!readings_.empty() && !reading.startsStretch)
        confirmThrough(readings_.size() - 1);
    readings_.push_back(std::move(reading));
    while (readings_.size() > capacity)
        readings_.pop_front();
}

void ReadingHistory::aliveAt(std::int64_t atMs) {
    for (std::size_t i = readings_.size(); i-- > 0;) {
        if (readings_[i].confirmed)
            return;
        if (atMs - readings_[i].atMs >= steadyRules.dyingLineMs) {
            confirmThrough(i);
            return;
        }
    }
}

void ReadingHistory::streamEnded() {
    while (!readings_.empty() && !readings_.back().confirmed)
        readings_.pop_back();
    newStretch_ = true;
    awayCount_ = 0;
    streakMoved_ = false;
}

void ReadingHistory::clear() {
    readings_.clear();
    newStretch_ = true;
    lastCapture_.reset();
    movedThrough_.reset();
    awayCount_ = 0;
    streakMoved_ = false;
}

void ReadingHistory::confirmThrough(std::size_t index) {
    std::size_t first = index + 1;
    while (first > 0 && !readings_[first - 1].confirmed)
        --first;
    for (std::size_t i = first; i <= index; ++i) {
        readings_[i].confirmed = true;
        trackMovement(i);
    }
}

std::optional<std::int64_t> ReadingHistory::paceMs() const {
    std::vector<std::int64_t> intervals;
    for (std::size_t i = readings_.size(); i-- > 1 && intervals.size() < steadyRules.paceIntervals;) {
        if (!readings_[i].startsStretch)
            intervals.push_back(readings_[i].atMs - readings_[i - 1].atMs);
    }
    if (intervals.empty())
        return std::nullopt;
    const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

std::int64_t ReadingHistory::liveForMs() const {
    return atLeast(steadyRules.liveAtLeastMs, steadyRules.liveIntervals, paceMs());
}

std::int64_t ReadingHistory::giveUpAfterMs() const {
    return atLeast(steadyRules.giveUpAtLeastMs, steadyRules.giveUpIntervals, paceMs());
}

bool ReadingHistory::isLive(std::int64_t nowMs) const {
    return !readings_.empty() && nowMs - readings_.back().atMs < liveForMs();
}

std::optional<SteadyRun> ReadingHistory::steadyRun(std::int64_t nowMs, std::uint64_t after) const {
    std::size_t last = readings_.size();
    while (last > 0 && !readings_[last - 1].confirmed)
        --last;
    if (last == 0)
        return std::nullopt;
    --last;
    const TimedReading& newest = readings_[last];
    if (newest.sequence <= after || newest.refusal || nowMs - newest.atMs >= liveForMs())
        return std::nullopt;
    Agreement agreement;
    agreement.add(newest);
    std::size_t first = last;
    while (first > 0 && !readings_[first].startsStretch) {
        const TimedReading& before = readings_[first - 1];
        if (before.sequence <= after || before.refusal || !agreement.holdsWith(before))
            break;
        agreement.add(before);
        --first;
    }
    const TimedReading& oldest = readings_[first];
    const int count = static_cast<int>(last - first + 1);
    if (count < steadyRules.steadyReadings || newest.atMs - oldest.atMs < steadyRules.steadySpanMs)
        return std::nullopt;
    return SteadyRun{oldest.sequence, newest.sequence, oldest.atMs, newest.atMs,
                     count,           newest.volts,    newest.text};
}

void ReadingHistory::capturedThrough(std::uint64_t sequence) {
    lastCapture_ = sequence;
    movedThrough_.reset();
    awayCount_ = 0;
    streakMoved_ = false;
}

bool ReadingHistory::handsFreeMayTake(const SteadyRun& run, bool pinExpectsGround) const {
    if (pinExpectsGround || std::abs(run.volts) < steadyRules.handsFreeMinVolts)
        return false;
    return !lastCapture_ || (movedThrough_ && run.firstSequence > *movedThrough_);
}

std::optional<SteadyRun> ReadingHistory::handsFreeRun(std::int64_t nowMs, bool pinExpectsGround) const {
    if (!probeMoved())
        return std::nullopt;
    std::optional<SteadyRun> run = steadyRun(nowMs, movedThrough_.value_or(0));
    if (!run || !handsFreeMayTake(*run, pinExpectsGround))
        return std::nullopt;
    return run;
}

// A reading away from a contact: below the hands-free floor, not capturable, or agreeing with
// neither of the two readings before it. A single bounced reading is away, the one after it is not,
// as it agrees with the one before the bounce; a slow drift agrees with its neighbours.
bool ReadingHistory::isAway(std::size_t index) const {
    const TimedReading& reading = readings_[index];
    if (reading.refusal || std::abs(reading.volts) < steadyRules.handsFreeMinVolts)
        return true;
    if (reading.startsStretch || index == 0)
        return false;
    if (agree(reading, readings_[index - 1]))
        return false;
    return readings_[index - 1].startsStretch || index < 2 || !agree(reading, readings_[index - 2]);
}

void ReadingHistory::trackMovement(std::size_t index) {
    const TimedReading& reading = readings_[index];
    if (!lastCapture_ || reading.sequence <= *lastCapture_)
        return;
    if (!isAway(index)) {
        awayCount_ = 0;
        streakMoved_ = false;
        return;
    }
    if (awayCount_++ == 0)
        awayFirstAtMs_ = reading.atMs;
    if (!streakMoved_) {
        if (awayCount_ >= steadyRules.movedReadings &&
            reading.atMs - awayFirstAtMs_ >= steadyRules.movedSpanMs) {
            movedThrough_ = reading.sequence;
            streakMoved_ = true;
        }
    } else if (reading.refusal || std::abs(reading.volts) < steadyRules.handsFreeMinVolts) {
        // Still in the air. A reading that merely differs from the two before it, once the move is
        // made, is the probe landing: the next run may begin with it.
        movedThrough_ = reading.sequence;
    }
}

CaptureWait::Step CaptureWait::check(const ReadingHistory& history, std::int64_t nowMs) const {
    std::optional<SteadyRun> run = history.steadyRun(nowMs);
    if (run && run->lastAtMs > keyAtMs_)
        return {Outcome::Captured, std::move(run)};
    if (nowMs - keyAtMs_ >= history.giveUpAfterMs())
        return {Outcome::GaveUp, std::nullopt};
    return {Outcome::Waiting, std::nullopt};
}

} // namespace harnvik::meter
