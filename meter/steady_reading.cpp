/*
 * Decides when a meter's readings have held still long enough to be taken. add() turns each parsed
 * line into a numbered reading. A reading counts only once a later line of its stretch arrives or
 * aliveAt() finds it old enough, and streamEnded() drops the rest. findRun() walks back from the
 * newest confirmed reading while an Agreement keeps the spread within the kind's tolerance, and
 * the median pace lengthens its time limits. Contact tracking keeps handsFreeRun() from taking the
 * same contact twice until the readings have moved away.
 */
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

// With no pace the floor alone applies; otherwise the longer of the floor and that many paces
// counts: a 2000 ms floor, 3 intervals and an 800 ms pace give 2400.
std::int64_t atLeast(std::int64_t floorMs, double intervals, std::optional<std::int64_t> paceMs) {
    if (!paceMs)
        return floorMs;
    return std::max(floorMs,
                    static_cast<std::int64_t>(std::llround(intervals * static_cast<double>(*paceMs))));
}

// What a diode or resistance line is to the rules: what a capture by the meter's mode makes of it,
// with its value in its unit.
void readUnpowered(const MeterLine& line, TimedReading& reading) {
    ModeCapture capture = captureByMode(line, true);
    reading.kind = capture.kind;
    reading.refusal = capture.refusal;
    reading.open = capture.open;
    if (reading.refusal || reading.open) {
        reading.text = std::move(capture.text);
        return;
    }
    const char* const end = capture.text.data() + capture.text.size();
    if (std::from_chars(capture.text.data(), end, reading.value).ptr != end) {
        reading.refusal = Refusal::NotVolts;
        return;
    }
    // One step of the last printed digit: at -5 that is 1e-5.
    reading.count = std::pow(10.0, line.lastDigitPowerOfTen);
    reading.text = std::move(capture.text);
}

// The widest of three allowances wins. With 5 per ten thousand of 3.6, 2 counts of 1e-4 and a
// floor of 100 millionths, the tolerance is 0.0018.
double toleranceOf(harnvik::ReadingKind kind, double largestMagnitude, double largestCount) {
    const harnvik::Tolerance& steady = harnvik::rowOf(kind).steady;
    return std::max({steady.perTenThousand / 10'000.0 * largestMagnitude,
                     steady.lastDigitCounts * largestCount, static_cast<double>(steady.floorMicro) / 1e6});
}

} // namespace

void Agreement::add(const TimedReading& reading) {
    if (!any_) {
        min_ = max_ = reading.value;
        kind_ = reading.kind;
        open_ = reading.open;
        any_ = true;
    }
    // Kind and open state are fixed by the first reading; any later reading that differs in either
    // marks the set mixed for good.
    if (reading.kind != kind_ || reading.open != open_)
        mixed_ = true;
    // Open readings leave spread, magnitude and count untouched. The largest magnitude and count
    // only grow, so the tolerance widens along with the spread.
    if (reading.open)
        return;
    min_ = std::min(min_, reading.value);
    max_ = std::max(max_, reading.value);
    largestMagnitude_ = std::max(largestMagnitude_, std::abs(reading.value));
    largestCount_ = std::max(largestCount_, reading.count);
}

bool Agreement::holds() const {
    if (mixed_)
        return false;
    if (open_)
        return true;
    // Sets that are all open agree by their state alone. roundingSlack lets a spread of exactly
    // 0.0018 pass a tolerance of 0.0018 however the doubles land.
    return max_ - min_ <= toleranceOf(kind_, largestMagnitude_, largestCount_) * (1 + roundingSlack);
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
    // Diode and resistance lines go through readUnpowered only when kindsRead_ is Every. All
    // others go through captureFrom, where a refused line keeps no value, count or text.
    if (kindsRead_ == KindsRead::Every && line.kind && *line.kind != harnvik::ReadingKind::DcVolts) {
        readUnpowered(line, reading);
    } else {
        CaptureResult capture = captureFrom(line, true);
        reading.refusal = capture.refusal;
        if (!reading.refusal) {
            const char* const end = capture.text.data() + capture.text.size();
            if (std::from_chars(capture.text.data(), end, reading.value).ptr != end)
                reading.refusal = Refusal::NotVolts;
            reading.count = std::pow(10.0, line.lastDigitPowerOfTen);
            reading.text = std::move(capture.text);
        }
    }
    reading.startsStretch = std::exchange(newStretch_, false);
    // A later line of the same stretch shows that the earlier ones were complete; they are
    // confirmed, and tracked for movement, before this one joins.
    if (!readings_.empty() && !reading.startsStretch)
        confirmThrough(readings_.size() - 1);
    readings_.push_back(std::move(reading));
    const std::int64_t newestAtMs = readings_.back().atMs;
    while (readings_.size() > steadyRules.keepAtMost ||
           (readings_.size() > steadyRules.keepAtLeast &&
            newestAtMs - readings_.front().atMs > steadyRules.keepForMs))
        readings_.pop_front();
}

void ReadingHistory::aliveAt(std::int64_t atMs) {
    // Stops at the newest confirmed reading. The newest unconfirmed reading that is at least
    // dyingLineMs old is confirmed, along with every unconfirmed reading before it.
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
    // The unconfirmed tail is dropped, the next line starts a stretch, and the away count
    // restarts.
    while (!readings_.empty() && !readings_.back().confirmed)
        readings_.pop_back();
    newStretch_ = true;
    awayCount_ = 0;
}

void ReadingHistory::clear() {
    readings_.clear();
    newStretch_ = true;
    contact_.reset();
    movedThrough_.reset();
    awayCount_ = 0;
}

void ReadingHistory::confirmThrough(std::size_t index) {
    std::size_t first = index + 1;
    // Goes back to the start of the unconfirmed block. Order matters here, because trackMovement
    // counts away readings and their span in the order they came.
    while (first > 0 && !readings_[first - 1].confirmed)
        --first;
    for (std::size_t i = first; i <= index; ++i) {
        readings_[i].confirmed = true;
        trackMovement(readings_[i]);
    }
}

std::optional<std::int64_t> ReadingHistory::paceMs() const {
    std::vector<std::int64_t> intervals;
    // Gaps into a stretch's first reading are skipped, so a pause between streams is not taken for
    // the meter's pace.
    for (std::size_t i = readings_.size(); i-- > 1 && intervals.size() < steadyRules.paceIntervals;) {
        if (!readings_[i].startsStretch)
            intervals.push_back(readings_[i].atMs - readings_[i - 1].atMs);
    }
    if (intervals.empty())
        return std::nullopt;
    // Takes the element at half the count: gaps of 500, 520 and 900 ms give 520, and gaps of 500
    // and 900 give 900.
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
    return findRun(nowMs, after, std::nullopt);
}

std::optional<SteadyRun> ReadingHistory::steadyRunMadeAfter(std::int64_t nowMs, std::int64_t eventMs) const {
    return findRun(nowMs, 0, eventMs);
}

bool ReadingHistory::isMadeAfter(std::size_t index, std::int64_t eventMs, std::int64_t leastGapMs) const {
    if (index == 0 || readings_[index].startsStretch)
        return false;
    const std::int64_t lineBeforeAtMs = readings_[index - 1].atMs;
    // The line before must have arrived after the event, and this one at least leastGapMs after
    // that line. A reading with no line before it in its stretch never counts.
    return lineBeforeAtMs > eventMs && readings_[index].atMs - lineBeforeAtMs >= leastGapMs;
}

std::optional<SteadyRun> ReadingHistory::findRun(std::int64_t nowMs, std::uint64_t after,
                                                 std::optional<std::int64_t> madeAfterMs) const {
    std::size_t last = readings_.size();
    // A run ends at the newest confirmed reading, which must be numbered above after, not refused,
    // and younger than liveForMs.
    while (last > 0 && !readings_[last - 1].confirmed)
        --last;
    if (last == 0)
        return std::nullopt;
    --last;
    const TimedReading& newest = readings_[last];
    if (newest.sequence <= after || newest.refusal || nowMs - newest.atMs >= liveForMs())
        return std::nullopt;
    const std::optional<std::int64_t> pace = paceMs();
    // The gap is madeAfterPace paces, rounded: 0.5 and 800 ms give 400 ms. With no pace, any gap
    // will do.
    const std::int64_t leastGapMs =
        pace ? static_cast<std::int64_t>(std::llround(steadyRules.madeAfterPace * static_cast<double>(*pace)))
             : 0;
    const KindSteadiness& rules = steadinessOf(newest.kind);
    Agreement agreement;
    agreement.add(newest);
    std::size_t first = last;
    // With an event, some reading of the run must be made after it; this is checked again as each
    // reading is added.
    bool holdsMadeAfter = !madeAfterMs || isMadeAfter(last, *madeAfterMs, leastGapMs);
    const auto enough = [&] {
        return static_cast<int>(last - first + 1) >= steadyRules.steadyReadings &&
               newest.atMs - readings_[first].atMs >= rules.steadySpanMs && holdsMadeAfter;
    };
    // The run grows backwards only until it is enough, so it is the shortest run that meets the
    // rules. It stops at a stretch's start, at a reading numbered at or below after, at a refusal,
    // or at a reading that disagrees.
    while (!enough() && first > 0 && !readings_[first].startsStretch) {
        const TimedReading& before = readings_[first - 1];
        if (before.sequence <= after || before.refusal || !agreement.holdsWith(before))
            break;
        agreement.add(before);
        --first;
        if (madeAfterMs && !holdsMadeAfter)
            holdsMadeAfter = isMadeAfter(first, *madeAfterMs, leastGapMs);
    }
    // The run reports the newest reading's value and text, not an average.
    if (!enough() || (rules.trendSpanMs > 0 && risesOrFallsBeyondTolerance(last)))
        return std::nullopt;
    const TimedReading& oldest = readings_[first];
    return SteadyRun{
        .firstSequence = oldest.sequence,
        .lastSequence = newest.sequence,
        .firstAtMs = oldest.atMs,
        .lastAtMs = newest.atMs,
        .readings = static_cast<int>(last - first + 1),
        .kind = newest.kind,
        .open = newest.open,
        .value = newest.value,
        .count = newest.count,
        .text = newest.text,
    };
}

// From a reading of the trend's span up to the newest, the readings of its kind rise (or fall)
// without a step back, by more than they may differ. An open newest reading has no trend.
bool ReadingHistory::risesOrFallsBeyondTolerance(std::size_t last) const {
    const TimedReading& newest = readings_[last];
    if (newest.open)
        return false;
    const std::int64_t sinceMs = newest.atMs - steadinessOf(newest.kind).trendSpanMs;
    for (const int direction : {1, -1}) {
        Agreement trend;
        trend.add(newest);
        // For a rise, each earlier reading may be no higher than the one after it; for a fall, no
        // lower. Equal values let the walk go on.
        for (std::size_t i = last; i > 0 && !readings_[i].startsStretch; --i) {
            const TimedReading& before = readings_[i - 1];
            if (before.atMs < sinceMs || before.refusal || before.open || before.kind != newest.kind ||
                direction * (readings_[i].value - before.value) < 0)
                break;
            trend.add(before);
            // Neighbours may each agree while the readings still drift: 1.000, 1.001, 1.002, 1.003
            // with a tolerance of 0.002 fail on reaching 1.000.
            if (!trend.holds())
                return true;
        }
    }
    return false;
}

void ReadingHistory::endContact(const TimedReading* last) {
    if (last == nullptr)
        return;
    contact_ = Contact{last->sequence, last->refusal ? std::nullopt : std::optional<TimedReading>(*last)};
    movedThrough_.reset();
    awayCount_ = 0;
}

void ReadingHistory::capturedThrough(std::uint64_t sequence) {
    // Sequences rise along readings_, so a binary search finds the captured reading. If it has
    // been trimmed away, the contact keeps no value.
    const auto at = std::ranges::lower_bound(readings_, sequence, {}, &TimedReading::sequence);
    if (at != readings_.end() && at->sequence == sequence) {
        endContact(&*at);
        return;
    }
    contact_ = Contact{sequence, std::nullopt};
    movedThrough_.reset();
    awayCount_ = 0;
}

void ReadingHistory::pinChosenByHand() {
    endContact(newest());
}

std::optional<SteadyRun> ReadingHistory::handsFreeRun(std::int64_t nowMs, bool pinExpectsGround) const {
    std::optional<SteadyRun> run;
    // With no contact, any run will do. After a move away, only a run wholly after the last away
    // reading counts. Otherwise it must be a run after the contact that does not agree with the
    // contact's value, since one that agrees would still be that contact.
    if (!contact_) {
        run = steadyRun(nowMs);
    } else if (movedThrough_) {
        run = steadyRun(nowMs, *movedThrough_);
    } else {
        run = steadyRun(nowMs, contact_->through);
        if (run && contact_->reading) {
            TimedReading value;
            value.kind = run->kind;
            value.open = run->open;
            value.value = run->value;
            value.count = run->count;
            if (agree(value, *contact_->reading))
                return std::nullopt;
        }
    }
    // Open runs are never taken hands-free. Nor, for kinds with ground rules, is a run taken when
    // ground is expected or its magnitude is under handsFreeMinVolts.
    if (!run || run->open)
        return std::nullopt;
    if (steadinessOf(run->kind).groundRules &&
        (pinExpectsGround || std::abs(run->value) < steadyRules.handsFreeMinVolts))
        return std::nullopt;
    return run;
}

// Away from a contact: not capturable, open, or, for DC, below the hands-free floor.
bool ReadingHistory::isAway(const TimedReading& reading) const {
    if (reading.refusal || reading.open)
        return true;
    return steadinessOf(reading.kind).groundRules && std::abs(reading.value) < steadyRules.handsFreeMinVolts;
}

// Readings away from a contact: below the hands-free floor or not capturable. A reading that agrees
// with the contact's value again makes those before it a bounce.
void ReadingHistory::trackMovement(const TimedReading& reading) {
    if (!contact_ || reading.sequence <= contact_->through)
        return;
    const bool away = isAway(reading);
    if (!away) {
        // A reading back at the contact's value before a move is settled means the away readings
        // were a bounce, and the count restarts. Other readings that are not away leave the count
        // as it is.
        if (!movedThrough_ && contact_->reading && agree(reading, *contact_->reading))
            awayCount_ = 0;
        return;
    }
    if (movedThrough_) {
        movedThrough_ = reading.sequence; // still in the air
        return;
    }
    if (awayCount_++ == 0)
        awayFirstAtMs_ = reading.atMs;
    // A move needs movedReadings away readings spread over at least movedSpanMs, so neither one
    // dropout nor a brief burst is enough.
    if (awayCount_ >= steadyRules.movedReadings && reading.atMs - awayFirstAtMs_ >= steadyRules.movedSpanMs)
        movedThrough_ = reading.sequence;
}

CaptureWait::Step CaptureWait::check(const ReadingHistory& history, std::int64_t nowMs) const {
    std::optional<SteadyRun> run = history.steadyRunMadeAfter(nowMs, madeAfterMs());
    if (run)
        return {Outcome::Captured, std::move(run)};
    if (nowMs - keyAtMs_ >= history.giveUpAfterMs())
        return {Outcome::GaveUp, std::nullopt};
    return {Outcome::Waiting, std::nullopt};
}

} // namespace harnvik::meter
