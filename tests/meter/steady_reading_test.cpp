/*
 * Tests for the reading history and the waiting capture, driven by scripted meter lines with
 * arrival times in milliseconds. Each line is parsed as sigrok-cli would print it and fed into a
 * ReadingHistory after the stream is marked alive at that time. The tests then ask the history for
 * a steady run, a hands-free capture, its pace or its refusals, or step a CaptureWait every 10 ms
 * as the window's clock would. The history only trusts a reading once the stream is seen alive
 * after it, so every query is preceded by aliveAt for the same time. Table rows carry a name that
 * PrintTo and CaseName use, so a failure names its case.
 */
#include "meter/steady_reading.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace harnvik::meter {
namespace {

// One scripted meter line: when it arrives, and its text without the channel prefix.
struct Line {
    std::int64_t atMs;
    std::string text; // what follows "P1: "
};

// Lines at a fixed pace from a start time.
std::vector<Line> every(std::int64_t startMs, std::int64_t intervalMs,
                        const std::vector<std::string>& texts) {
    // Times start at startMs and step by intervalMs, so every(0, 200, three texts) gives lines at
    // 0, 200 and 400 ms.
    std::vector<Line> lines;
    for (const std::string& text : texts) {
        lines.push_back({startMs, text});
        startMs += intervalMs;
    }
    return lines;
}

// Takes the left side by value so sums can chain; the lines are not sorted, so the parts must
// already be in time order.
std::vector<Line> operator+(std::vector<Line> a, const std::vector<Line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The same reading n times.
std::vector<std::string> times(int n, const std::string& text) {
    // Builds the text list for every() when one reading repeats, as a held probe gives.
    return std::vector<std::string>(static_cast<std::size_t>(n), text);
}

// A running sigrok-cli: each line arrives while the process is alive.
void feed(ReadingHistory& history, const Line& line) {
    // Marking the stream alive at the line's own time comes first; the line itself counts only
    // after a later aliveAt, as AReadingCountsOnceTheStreamLivesOn shows.
    history.aliveAt(line.atMs);
    // The prefix is added back so the text parses as a full sigrok-cli line; each scripted text
    // must parse, as the optional is dereferenced unchecked.
    history.add(*parseMeterLine("P1: " + line.text), line.atMs);
}

struct SteadyCase {
    const char* name;
    std::vector<Line> lines;
    // The time the run is asked for; the stream is also marked alive then, which is what lets the
    // last line count.
    std::int64_t askAtMs;
    std::optional<std::string> steady; // the run's value, nullopt when nothing is steady
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const SteadyCase& c, std::ostream* os) {
    *os << c.name;
}

class SteadyTable : public ::testing::TestWithParam<SteadyCase> {};

// Feeds every line, then asks once at askAtMs; only the presence of a run and its text are
// checked.
TEST_P(SteadyTable, FindsTheSteadyRun) {
    const SteadyCase& c = GetParam();
    ReadingHistory history;
    for (const Line& line : c.lines)
        feed(history, line);
    // Without this the newest reading would still wait for proof that the stream lived on after
    // it, and a steady case would fail.
    history.aliveAt(c.askAtMs);
    const std::optional<SteadyRun> run = history.steadyRun(c.askAtMs);
    // A fatal assert first, so the dereference of the expected value below only happens when both
    // sides hold a run.
    ASSERT_EQ(run.has_value(), c.steady.has_value());
    if (run) {
        EXPECT_EQ(run->text, *c.steady);
    }
}

// DC volts rules, traced through the rows. A run must span 0.4 s: lines at 0, 200 and 400 are
// steady, but at 0, 195 and 390 they span only 390 ms. Two lines a second apart are no run either.
// Readings agree within the largest of 0.5 % of the larger value, 3 counts of the last digit, and
// 2 mV: 10.000 against 10.050 differs by 0.050, under 0.5 % of 10.050 (0.05025), while 10.051 is
// over 0.050255. 0.500 against 0.503 is 3 counts. The run's text is the newest reading in volts
// with trailing zeros dropped, so "2.00 mV" gives "0.002". A reading stays live 1000 ms at 300 ms
// pace (asked at 1599 it counts, at 1601 not), and 5000 ms at 2000 ms pace.
const SteadyCase steadyCases[] = {
    {"three readings over 0.4 s", every(0, 200, times(3, "3.600 V DC")), 450, "3.6"},
    {"three readings over 0.39 s", every(0, 195, times(3, "3.600 V DC")), 450, std::nullopt},
    {"two readings over a second", every(0, 1000, times(2, "3.600 V DC")), 1050, std::nullopt},
    {"0.5 % of the larger value", every(0, 200, {"10.000 V DC", "10.050 V DC", "10.000 V DC"}), 450, "10"},
    {"just over 0.5 %", every(0, 200, {"10.000 V DC", "10.051 V DC", "10.000 V DC"}), 450, std::nullopt},
    {"3 counts of the last digit", every(0, 200, {"0.500 V DC", "0.503 V DC", "0.501 V DC"}), 450, "0.501"},
    {"4 counts of the last digit", every(0, 200, {"0.500 V DC", "0.504 V DC", "0.501 V DC"}), 450,
     std::nullopt},
    {"the 2 mV floor near 0 V", every(0, 200, {"1.20 mV DC", "3.20 mV DC", "2.00 mV DC"}), 450, "0.002"},
    {"just over the 2 mV floor", every(0, 200, {"1.20 mV DC", "3.21 mV DC", "2.00 mV DC"}), 450,
     std::nullopt},
    {"a ground pin in the microvolts",
     every(0, 200, {"12 \xC2\xB5V DC", "-310 \xC2\xB5V DC", "95 \xC2\xB5V DC"}), 450, "0.000095"},
    {"a range change from mV to V", every(0, 200, {"199.95 mV DC", "0.2000 V DC", "199.98 mV DC"}), 450,
     "0.19998"},
    {"noise of a few counts",
     every(0, 50,
           {"3.6012 V DC", "3.6015 V DC", "3.6009 V DC", "3.6013 V DC", "3.6011 V DC", "3.6014 V DC",
            "3.6010 V DC", "3.6012 V DC", "3.6016 V DC"}),
     450, "3.6016"},
    {"a climb never steady",
     every(0, 100,
           {"0.000 V DC", "1.100 V DC", "2.924 V DC", "5.300 V DC", "6.800 V DC", "7.200 V DC", "7.290 V DC",
            "7.310 V DC"}),
     750, std::nullopt},
    {"a climb then steady",
     every(0, 100,
           {"2.924 V DC", "5.300 V DC", "7.200 V DC", "7.290 V DC", "7.310 V DC", "7.310 V DC", "7.311 V DC",
            "7.310 V DC"}),
     750, "7.31"},
    {"one bounced reading breaks the run",
     every(0, 200, {"3.600 V DC", "3.600 V DC", "3.600 V DC", "0.200 V DC", "3.600 V DC", "3.600 V DC"}),
     1050, std::nullopt},
    {"after a bounce the run forms again",
     every(0, 200, {"3.600 V DC", "0.200 V DC", "3.600 V DC", "3.600 V DC", "3.601 V DC"}), 850, "3.601"},
    {"a slow drift within the tolerance", every(0, 200, {"3.600 V DC", "3.605 V DC", "3.610 V DC"}), 450,
     "3.61"},
    {"floating noise never settles",
     every(0, 100,
           {"0.312 V DC", "0.127 V DC", "0.455 V DC", "0.268 V DC", "0.391 V DC", "0.150 V DC", "0.402 V DC",
            "0.233 V DC"}),
     750, std::nullopt},
    {"UNSTABLE never counts",
     every(0, 200, {"3.600 V DC", "3.600 V DC UNSTABLE", "3.600 V DC", "3.600 V DC"}), 650, std::nullopt},
    {"HOLD is never steady", every(0, 200, times(4, "3.600 V DC HOLD")), 650, std::nullopt},
    {"AC is never steady", every(0, 200, times(4, "3.600 V AC")), 650, std::nullopt},
    {"a reading no longer live", every(0, 300, times(3, "3.600 V DC")), 1601, std::nullopt},
    {"a reading still live", every(0, 300, times(3, "3.600 V DC")), 1599, "3.6"},
    {"a meter at 0.5 readings/s", every(0, 2000, times(3, "5.000 V DC")), 8999, "5"},
    {"a meter at 0.5 readings/s, no longer live", every(0, 2000, times(3, "5.000 V DC")), 9001, std::nullopt},
};
// CaseName is the gtest name generator, giving each instance its case's name.
INSTANTIATE_TEST_SUITE_P(Readings, SteadyTable, ::testing::ValuesIn(steadyCases),
                         harnvik::testing::CaseName());

// DC volts keep their rules when the history reads every kind.
TEST_P(SteadyTable, FindsTheSameRunWhenEveryKindIsRead) {
    const SteadyCase& c = GetParam();
    // Reading every kind must not change the DC volts rules; the run must also come out as DC
    // volts, not some other kind.
    ReadingHistory history(KindsRead::Every);
    for (const Line& line : c.lines)
        feed(history, line);
    history.aliveAt(c.askAtMs);
    const std::optional<SteadyRun> run = history.steadyRun(c.askAtMs);
    ASSERT_EQ(run.has_value(), c.steady.has_value());
    if (run) {
        EXPECT_EQ(run->text, *c.steady);
        EXPECT_EQ(run->kind, ReadingKind::DcVolts);
    }
}

// The same table run, used for diode and resistance readings, which only a history that reads
// every kind accepts.
class UnpoweredSteadyTable : public ::testing::TestWithParam<SteadyCase> {};

// The history reads every kind here, so diode and resistance lines form runs under their own
// rules.
TEST_P(UnpoweredSteadyTable, FindsTheSteadyRun) {
    const SteadyCase& c = GetParam();
    ReadingHistory history(KindsRead::Every);
    for (const Line& line : c.lines)
        feed(history, line);
    history.aliveAt(c.askAtMs);
    const std::optional<SteadyRun> run = history.steadyRun(c.askAtMs);
    ASSERT_EQ(run.has_value(), c.steady.has_value());
    if (run) {
        EXPECT_EQ(run->text, *c.steady);
    }
}

// Diode max(0.5 %, 3 counts, 2 mV); resistance max(0.5 %, 3 counts, 0.5 Ω); a run of at least a
// second, without a steady rise or fall beyond the tolerance over the last two.
const SteadyCase unpoweredCases[] = {
    {"a diode over a second", every(0, 250, times(5, "512.0 mV DC DIODE")), 1050, "0.512"},
    {"a diode over 0.9 s is not yet steady", every(0, 300, times(4, "512.0 mV DC DIODE")), 950, std::nullopt},
    {"a diode printed without DC", every(0, 250, times(5, "0.512 V DIODE")), 1050, "0.512"},
    {"a diode within 0.5 %",
     every(0, 250,
           {"512.0 mV DC DIODE", "514.5 mV DC DIODE", "512.0 mV DC DIODE", "513.0 mV DC DIODE",
            "512.5 mV DC DIODE"}),
     1050, "0.5125"},
    {"a diode beyond 0.5 %",
     every(0, 250,
           {"512.0 mV DC DIODE", "515.0 mV DC DIODE", "512.0 mV DC DIODE", "513.0 mV DC DIODE",
            "512.5 mV DC DIODE"}),
     1050, std::nullopt},
    {"a shorted diode within the 2 mV floor",
     every(0, 250,
           {"0.0 mV DC DIODE", "1.5 mV DC DIODE", "2.0 mV DC DIODE", "0.5 mV DC DIODE", "1.0 mV DC DIODE"}),
     1050, "0.001"},
    {"a short within 0.5 ohm",
     every(0, 250,
           {"200 m\xE2\x84\xA6 AUTO", "600 m\xE2\x84\xA6 AUTO", "300 m\xE2\x84\xA6 AUTO",
            "400 m\xE2\x84\xA6 AUTO", "500 m\xE2\x84\xA6 AUTO"}),
     1050, "0.5"},
    {"a short beyond 0.5 ohm",
     every(0, 250,
           {"200 m\xE2\x84\xA6 AUTO", "900 m\xE2\x84\xA6 AUTO", "300 m\xE2\x84\xA6 AUTO",
            "400 m\xE2\x84\xA6 AUTO", "500 m\xE2\x84\xA6 AUTO"}),
     1050, std::nullopt},
    {"a slow rise within the tolerance over two seconds",
     every(0, 300,
           {"1.000 k\xE2\x84\xA6", "1.001 k\xE2\x84\xA6", "1.002 k\xE2\x84\xA6", "1.003 k\xE2\x84\xA6",
            "1.004 k\xE2\x84\xA6", "1.005 k\xE2\x84\xA6"}),
     1550, "1005"},
    // Each second agrees within 5 Ω, but the rise has gone on for two.
    {"a steady rise beyond the tolerance",
     every(0, 300,
           {"1.000 k\xE2\x84\xA6", "1.001 k\xE2\x84\xA6", "1.002 k\xE2\x84\xA6", "1.003 k\xE2\x84\xA6",
            "1.004 k\xE2\x84\xA6", "1.005 k\xE2\x84\xA6", "1.006 k\xE2\x84\xA6", "1.007 k\xE2\x84\xA6"}),
     2150, std::nullopt},
    {"a steady fall beyond the tolerance",
     every(0, 300,
           {"1.007 k\xE2\x84\xA6", "1.006 k\xE2\x84\xA6", "1.005 k\xE2\x84\xA6", "1.004 k\xE2\x84\xA6",
            "1.003 k\xE2\x84\xA6", "1.002 k\xE2\x84\xA6", "1.001 k\xE2\x84\xA6", "1.000 k\xE2\x84\xA6"}),
     2150, std::nullopt},
    {"a rise older than two seconds is over",
     every(0, 300, {"0.900 k\xE2\x84\xA6", "0.950 k\xE2\x84\xA6"}) +
         every(600, 300, times(8, "1.000 k\xE2\x84\xA6")),
     2750, "1000"},
    {"open leads, for the key", every(0, 300, times(5, "inf M\xE2\x84\xA6 AUTO")), 1250, "OL"},
    {"open beside a value is no run",
     every(
         0, 300,
         {"inf M\xE2\x84\xA6 AUTO", "1.000 k\xE2\x84\xA6", "inf M\xE2\x84\xA6 AUTO", "1.000 k\xE2\x84\xA6"}),
     950, std::nullopt},
    {"a switch from diode to resistance breaks the run",
     every(0, 300, {"512.0 mV DC DIODE", "512.0 mV DC DIODE", "512.0 \xE2\x84\xA6", "512.0 \xE2\x84\xA6"}),
     950, std::nullopt},
    {"HOLD in diode mode is never steady", every(0, 300, times(5, "512.0 mV DC DIODE HOLD")), 1250,
     std::nullopt},
};
// The unpowered rows, traced: five diode readings at 0 to 1000 ms span a second and are steady,
// four at 0 to 900 ms are not. "1.005 kΩ" gives the text "1005", in ohms. 1.000 to 1.005 kΩ differ
// by 5 Ω, within 0.5 % of 1005 (5.025 Ω), but 1.000 to 1.007 kΩ over 2.1 s is a rise beyond it.
// Open leads give the text "OL" and form a run only with other open readings.
INSTANTIATE_TEST_SUITE_P(Unpowered, UnpoweredSteadyTable, ::testing::ValuesIn(unpoweredCases),
                         harnvik::testing::CaseName());

// Read only as DC volts, as the capture flow reads them today, diode and resistance lines are refused
// with the reasons they always had.
TEST(UnpoweredSteady, ReadAsDcVoltsOnlyTheyAreRefusedAsBefore) {
    // The default history reads DC volts only, so these lines are refused; each refused line still
    // becomes the newest reading, which is what lets its refusal be read back.
    ReadingHistory history;
    for (const Line& line : every(0, 250, times(5, "512.0 mV DC DIODE")))
        feed(history, line);
    history.aliveAt(1050);
    EXPECT_EQ(history.steadyRun(1050), std::nullopt);
    EXPECT_EQ(history.newest()->refusal, Refusal::Diode);
    // A resistance line is refused as not volts, and an infinite one as an overload, each
    // replacing the previous refusal.
    feed(history, {1100, "1.2000 k\xE2\x84\xA6 AUTO"});
    EXPECT_EQ(history.newest()->refusal, Refusal::NotVolts);
    feed(history, {1200, "inf M\xE2\x84\xA6 AUTO"});
    EXPECT_EQ(history.newest()->refusal, Refusal::Overload);
}

// A resistance to ground through a rail's capacitors, R(t) = R (1 - e^(-t/τ)), as a UT61E prints it
// three times a second: whenever a run is steady, by the key or hands-free, it lies within the
// tolerance of the final value; and the value is taken once the climb is over.
TEST(UnpoweredSteady, AChargingCurveIsNeverTakenMidClimb) {
    // Three time constants, each in a fresh history. The curve reaches within 50 Ω of 10 kΩ only
    // once e^(-t/τ) is below 0.005, near 5.3 τ: at 5 τ it still reads about 9933 Ω, 67 Ω short, so
    // a run taken then fails the assertion.
    for (const double tauMs : {500.0, 1500.0, 2000.0}) {
        constexpr double finalOhms = 10'000;
        // 0.5 % of the final value, 50 Ω, the resistance tolerance at this size.
        const double tolerance = 0.005 * finalOhms;
        ReadingHistory history(KindsRead::Every);
        std::optional<std::int64_t> firstSteadyAtMs;
        // The clock steps 10 ms so both kinds of capture are asked as often as the window would
        // ask them.
        for (std::int64_t atMs = 0; atMs <= 12'000; atMs += 10) {
            // With a 10 ms step this is true every 330 ms, close to three lines a second.
            if (atMs % 330 == 0) {
                const double ohms =
                    std::round(finalOhms * (1 - std::exp(-static_cast<double>(atMs) / tauMs)));
                char text[40];
                // The value is printed in kΩ with three decimals, e.g. 9933 Ω becomes "9.933 kΩ
                // AUTO", as a meter would print it; 40 bytes hold the longest such text.
                std::snprintf(text, sizeof text, "%.3f k\xE2\x84\xA6 AUTO", ohms / 1000);
                feed(history, {atMs, text});
            }
            history.aliveAt(atMs);
            for (const std::optional<SteadyRun>& run :
                 {history.steadyRun(atMs), history.handsFreeRun(atMs, true)}) {
                if (!run)
                    continue;
                // run->value is in ohms here, so it compares directly with the final value.
                ASSERT_LE(std::abs(run->value - finalOhms), tolerance) << "τ " << tauMs << " ms, at " << atMs;
                if (!firstSteadyAtMs)
                    firstSteadyAtMs = atMs;
            }
        }
        ASSERT_TRUE(firstSteadyAtMs.has_value()) << tauMs;
        // The bound leaves the climb about 5.3 τ plus some seconds for a run to form and span its
        // second; for τ 2000 ms that is 13 s, past the 12 s the loop runs.
        EXPECT_LE(*firstSteadyAtMs, 5 * tauMs + 3000) << tauMs;
    }
}

TEST(UnpoweredSteady, TheKeyCapturesOpenLeadsAfterASecond) {
    ReadingHistory history(KindsRead::Every);
    // The key is pressed at 100 ms; open leads arrive every 300 ms from 0.
    const CaptureWait wait(100);
    std::optional<CaptureWait::Step> decided;
    for (std::int64_t now = 0; now < 4000 && !decided; now += 10) {
        if (now % 300 == 0)
            feed(history, {now, "inf M\xE2\x84\xA6 AUTO"});
        history.aliveAt(now);
        // The first outcome other than Waiting ends the loop; 4 s is far beyond the give-up time,
        // so no decision at all fails below.
        if (const CaptureWait::Step step = wait.check(history, now);
            step.outcome != CaptureWait::Outcome::Waiting)
            decided = step;
    }
    ASSERT_TRUE(decided.has_value());
    ASSERT_EQ(decided->outcome, CaptureWait::Outcome::Captured);
    EXPECT_TRUE(decided->run->open);
    EXPECT_EQ(decided->run->text, "OL");
    // An open run needs the same second as a diode or resistance run, not the 0.4 s of DC volts.
    EXPECT_GE(decided->run->lastAtMs - decided->run->firstAtMs, 1000);
}

// Expected pace, the median interval between arrivals, and the live and give-up times derived from
// it.
struct PaceCase {
    const char* name;
    std::vector<std::int64_t> arrivals;
    std::optional<std::int64_t> paceMs;
    std::int64_t liveForMs;
    std::int64_t giveUpAfterMs;
};

void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PaceTable : public ::testing::TestWithParam<PaceCase> {};

// Every arrival carries the same DC reading; only the times matter here.
TEST_P(PaceTable, FollowsTheMedianInterval) {
    const PaceCase& c = GetParam();
    ReadingHistory history;
    for (const std::int64_t at : c.arrivals)
        feed(history, {at, "3.600 V DC"});
    EXPECT_EQ(history.paceMs(), c.paceMs);
    EXPECT_EQ(history.liveForMs(), c.liveForMs);
    EXPECT_EQ(history.giveUpAfterMs(), c.giveUpAfterMs);
}

// The rows fit live = max(1000, 2.5 × pace) and give up = max(3000, 5 × pace): 500 ms gives 1250
// and 3000, 2000 ms gives 5000 and 10000. With fewer than two readings there is no pace and the
// floors apply. Intervals 300, 300, 2000, 300, 300 keep a median of 300.
const PaceCase paceCases[] = {
    {"no reading yet", {}, std::nullopt, 1000, 3000},
    {"one reading", {0}, std::nullopt, 1000, 3000},
    {"a bench meter at 20 readings/s", {0, 50, 100, 150, 200}, 50, 1000, 3000},
    {"a handheld meter at 3 readings/s", {0, 333, 666, 1000, 1333}, 333, 1000, 3000},
    {"a handheld meter at 2 readings/s", {0, 500, 1000, 1500}, 500, 1250, 3000},
    {"a meter at 0.5 readings/s", {0, 2000, 4000, 6000}, 2000, 5000, 10000},
    {"one late reading does not move the median", {0, 300, 600, 2600, 2900, 3200}, 300, 1000, 3000},
};
INSTANTIATE_TEST_SUITE_P(Meters, PaceTable, ::testing::ValuesIn(paceCases), harnvik::testing::CaseName());

// The 8700 ms gap spans the end of one stream and the start of the next, so it is not an interval
// and the pace stays 300.
TEST(Pace, IsNotMeasuredAcrossAReconnection) {
    ReadingHistory history;
    feed(history, {0, "3.600 V DC"});
    feed(history, {300, "3.600 V DC"});
    history.aliveAt(400);
    history.streamEnded();
    feed(history, {9000, "3.600 V DC"});
    EXPECT_EQ(history.paceMs(), 300);
}

// The waiting capture: key pressed at keyAtMs, readings arriving; what it writes, and when.
struct WaitCase {
    const char* name;
    std::vector<Line> lines;
    std::int64_t keyAtMs;
    std::optional<std::string> written; // nullopt: gives up
    // The tick at which check first returns anything but Waiting.
    std::int64_t decidedAtMs;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitTable : public ::testing::TestWithParam<WaitCase> {};

// Steps a fresh CaptureWait every 10 ms up to 20 s, feeding each line once its time has come.
TEST_P(WaitTable, WritesTheFirstSteadyRunAfterTheKey) {
    const WaitCase& c = GetParam();
    ReadingHistory history;
    const CaptureWait wait(c.keyAtMs);
    // Every 10 ms, as the window's clock would look.
    std::size_t next = 0;
    for (std::int64_t now = 0; now < 20000; now += 10) {
        while (next < c.lines.size() && c.lines[next].atMs <= now)
            feed(history, c.lines[next++]);
        history.aliveAt(now);
        // The history still fills before the key, as it does while the meter runs, but nothing is
        // asked of the capture.
        if (now < c.keyAtMs)
            continue;
        const CaptureWait::Step step = wait.check(history, now);
        if (step.outcome == CaptureWait::Outcome::Waiting)
            continue;
        ASSERT_EQ(step.run.has_value(), c.written.has_value());
        if (step.run) {
            EXPECT_EQ(step.run->text, *c.written);
        }
        // The decision must come at exactly the expected tick, not just eventually.
        EXPECT_EQ(now, c.decidedAtMs);
        return;
    }
    // Reached only if 20 s pass with the capture still waiting, longer than any row's give-up
    // time.
    FAIL() << "never decided";
}

// Traced: with lines every 300 ms and the key at 1000, the readings at 1200 and 1500 are the two
// after the key; the second counts once the stream lives 50 ms past it, so the capture is written
// at 1550. Giving up follows the pace: 3000 ms after the key at 300 ms pace (100 to 3100, 700 to
// 3700), 10000 ms at 2000 ms pace (4100 to 14100).
const WaitCase waitCases[] = {
    // The previous pin's value is steady when the key comes, 50 ms after the change to this pin's.
    {"not the previous pin's value",
     every(0, 300, times(5, "3.6118 V DC")) + every(1500, 300, times(4, "0.512 V DC")), 1550, "0.512", 2150},
    // The first reading after the key was measured partly before it.
    {"a steady value takes two readings after the key", every(0, 300, times(10, "3.6118 V DC")), 1000,
     "3.6118", 1550},
    {"a climb is waited out",
     every(0, 100,
           {"0.000 V DC", "1.100 V DC", "2.924 V DC", "5.300 V DC", "7.200 V DC", "7.310 V DC", "7.310 V DC",
            "7.311 V DC", "7.310 V DC", "7.310 V DC"}),
     250, "7.31", 950},
    {"gives up on a value that never settles",
     every(0, 300,
           {"0.312 V DC", "0.127 V DC", "0.455 V DC", "0.268 V DC", "0.391 V DC", "0.150 V DC", "0.402 V DC",
            "0.233 V DC", "0.312 V DC", "0.127 V DC", "0.455 V DC", "0.268 V DC"}),
     100, std::nullopt, 3100},
    {"a 0.5 readings/s meter waits longer",
     every(0, 2000, {"1.0 V DC", "2.0 V DC", "3.0 V DC", "4.0 V DC", "5.0 V DC", "6.0 V DC"}), 4100,
     std::nullopt, 14100},
    {"the readings stop", every(0, 300, times(3, "3.6 V DC")), 700, std::nullopt, 3700},
    // Two lines that waited in the pipe while the key was handled are read together after it: the
    // second came no time after the first, so neither was made after the key.
    {"two lines read together after the key",
     every(0, 500, times(4, "3.6118 V DC")) + every(1700, 0, times(2, "3.6118 V DC")) +
         every(2200, 500, times(4, "0.512 V DC")),
     1600, "0.512", 3250},
};
// CaseName names each waiting row by its text.
INSTANTIATE_TEST_SUITE_P(Keys, WaitTable, ::testing::ValuesIn(waitCases), harnvik::testing::CaseName());

// sigrok-cli 0.7.2 prints "P1: 0 µV DC" about 12 ms before it exits when a TCP meter drops the
// connection. On a ground pin that line agrees with the readings before it.
TEST(DyingLine, NeverCounts) {
    // Four ground readings at 0 to 900 ms, made live by 950, then the key at 920.
    ReadingHistory history;
    for (const Line& line : every(0, 300, times(4, "0.05 mV DC")))
        feed(history, line);
    history.aliveAt(950);
    const CaptureWait wait(920);
    // Added without aliveAt, as the line arrives just before the process dies.
    history.add(*parseMeterLine("P1: 0 \xC2\xB5V DC"), 1000);
    history.aliveAt(1010); // still running 10 ms later; it exits at 1012
    // 11 ms after the line, too soon for it to count, so the capture keeps waiting.
    EXPECT_EQ(wait.check(history, 1011).outcome, CaptureWait::Outcome::Waiting);
    // Ending the stream drops the line no later life confirmed, leaving the 900 ms reading as
    // newest.
    history.streamEnded();
    ASSERT_NE(history.newest(), nullptr);
    EXPECT_EQ(history.newest()->atMs, 900);
    for (std::int64_t now = 1020; now < 4000; now += 10)
        ASSERT_NE(wait.check(history, now).outcome, CaptureWait::Outcome::Captured) << now;
    // 3920 is 3000 ms after the key, the give-up time at 300 ms pace.
    EXPECT_EQ(wait.check(history, 3920).outcome, CaptureWait::Outcome::GaveUp);
}

// Two readings before the end and one after it would be steady by value, but a run may not join
// streams.
TEST(DyingLine, ARunAcrossAReconnectionIsNoRun) {
    ReadingHistory history;
    feed(history, {0, "3.6 V DC"});
    feed(history, {300, "3.6 V DC"});
    history.aliveAt(400);
    history.streamEnded();
    feed(history, {2500, "3.6 V DC"});
    history.aliveAt(2600);
    EXPECT_EQ(history.steadyRun(2600), std::nullopt);
}

// Readings at 0, 200 and 400 ms span the 0.4 s a run needs.
TEST(DyingLine, AReadingCountsOnceTheStreamLivesOn) {
    ReadingHistory history;
    for (const Line& line : every(0, 200, times(3, "3.6 V DC")))
        feed(history, line);
    history.aliveAt(449);
    // At 449 ms the stream has not lived 50 ms past the 400 ms reading, so the run lacks its third
    // reading.
    EXPECT_EQ(history.steadyRun(449), std::nullopt);
    history.aliveAt(450);
    EXPECT_NE(history.steadyRun(450), std::nullopt);
}

// Hands-free: a script of readings, the selected pin expecting ground or not; what is captured.
struct HandsFreeCase {
    // One hands-free script: its lines, whether the pin expects ground, and the texts captured in
    // order.
    const char* name;
    std::vector<Line> lines;
    bool groundPin;
    std::vector<std::string> captured;
    // A pin chosen by hand at this time; before it, the selected pin expects ground.
    std::optional<std::int64_t> chosenByHandAtMs = std::nullopt;
};

void PrintTo(const HandsFreeCase& c, std::ostream* os) {
    *os << c.name;
}

class HandsFreeTable : public ::testing::TestWithParam<HandsFreeCase> {};

// Asks handsFreeRun every 10 ms until 500 ms after the last line, so a final contact has time to
// settle.
TEST_P(HandsFreeTable, CapturesEachContactOnce) {
    const HandsFreeCase& c = GetParam();
    ReadingHistory history;
    std::vector<std::string> captured;
    std::size_t next = 0;
    const std::int64_t end = c.lines.empty() ? 0 : c.lines.back().atMs + 500;
    for (std::int64_t now = 0; now <= end; now += 10) {
        while (next < c.lines.size() && c.lines[next].atMs <= now)
            feed(history, c.lines[next++]);
        history.aliveAt(now);
        if (c.chosenByHandAtMs == now)
            history.pinChosenByHand();
        // Before a hand choice the pin counts as a ground pin, so nothing is captured hands-free
        // until the choice.
        const bool groundPin = c.groundPin || (c.chosenByHandAtMs && now < *c.chosenByHandAtMs);
        if (const std::optional<SteadyRun> run = history.handsFreeRun(now, groundPin)) {
            captured.push_back(run->text);
            // Marks the run's readings as used, so the same contact is not captured again on the
            // next tick.
            history.capturedThrough(run->lastSequence);
        }
    }
    EXPECT_EQ(captured, c.captured);
}

// The trial's scratchy contact at 10 readings/s: 2 s at 3.6 V, then 0.5 s of 3.5, 3.7, 3.6 V, never
// below 0.1 V, over and over.
std::vector<Line> scratchy(int rounds) {
    // Each round is 2.5 s: twenty readings of 3.6 V at 100 ms pace, then five of the scratch.
    std::vector<Line> lines;
    for (std::int64_t round = 0; round < rounds; ++round) {
        lines = lines + every(round * 2500, 100, times(20, "3.600 V DC")) +
                every(round * 2500 + 2000, 100,
                      {"3.500 V DC", "3.700 V DC", "3.600 V DC", "3.500 V DC", "3.700 V DC"});
    }
    return lines;
}

// A probe at 3 readings/s: lands and settles, is held, is lifted.
std::vector<Line> contact(std::int64_t startMs, const std::string& settled, int held = 4) {
    std::vector<std::string> texts{"1.900 V DC", "4.700 V DC"};
    const std::vector<std::string> hold = times(held, settled);
    texts.insert(texts.end(), hold.begin(), hold.end());
    return every(startMs, 300, texts);
}

const HandsFreeCase handsFreeCases[] = {
    {"held for ten seconds", contact(0, "5.000 V DC", 33), false, {"5"}},
    {"two neighbouring pins at the same voltage",
     contact(0, "5.000 V DC") + every(1800, 300, times(2, "0.000 V DC")) + contact(2400, "5.000 V DC"),
     false,
     {"5", "5"}},
    {"lifted into floating noise",
     contact(0, "5.000 V DC") + every(1800, 225, {"0.412 V DC", "0.073 V DC", "0.356 V DC", "0.052 V DC"}) +
         contact(2700, "5.010 V DC"),
     false,
     {"5", "5.01"}},
    {"floating noise never below 0.1 V is no lift",
     contact(0, "5.000 V DC") + every(1800, 300, {"0.412 V DC", "0.173 V DC", "0.356 V DC"}) +
         contact(2700, "5.010 V DC"),
     false,
     {"5"}},
    {"slid straight to another voltage",
     contact(0, "5.000 V DC") + every(1800, 150, {"4.400 V DC", "3.900 V DC", "3.200 V DC"}) +
         every(2250, 300, times(4, "3.600 V DC")),
     false,
     {"5", "3.6"}},
    {"one bounced reading to 0 V",
     contact(0, "5.000 V DC") + every(1800, 300, {"0.000 V DC"}) + every(2100, 300, times(5, "5.000 V DC")),
     false,
     {"5"}},
    {"one bounced reading to another value",
     contact(0, "5.000 V DC") + every(1800, 300, {"2.100 V DC"}) + every(2100, 300, times(5, "5.000 V DC")),
     false,
     {"5"}},
    {"a slow drift within the tolerance",
     contact(0, "5.000 V DC") + every(1800, 300,
                                      {"5.002 V DC", "5.004 V DC", "5.006 V DC", "5.008 V DC", "5.010 V DC",
                                       "5.012 V DC", "5.015 V DC", "5.018 V DC", "5.020 V DC", "5.022 V DC"}),
     false,
     {"5"}},
    // A steady value more than the tolerance away from the capture is another contact.
    {"a drift beyond the tolerance",
     contact(0, "5.000 V DC") + every(1800, 300,
                                      {"5.010 V DC", "5.020 V DC", "5.030 V DC", "5.040 V DC", "5.050 V DC",
                                       "5.060 V DC", "5.080 V DC", "5.100 V DC", "5.120 V DC", "5.140 V DC"}),
     false,
     {"5", "5.03", "5.06"}},
    {"a bounce during a drift within the tolerance",
     contact(0, "5.000 V DC") + every(1800, 300,
                                      {"5.005 V DC", "5.010 V DC", "0.000 V DC", "5.015 V DC", "5.020 V DC",
                                       "5.015 V DC", "5.020 V DC", "5.010 V DC"}),
     false,
     {"5"}},
    {"a lift shorter than 0.3 s on a fast meter",
     every(0, 50, times(10, "5.000 V DC")) + every(500, 50, times(5, "0.000 V DC")) +
         every(750, 50, times(12, "5.000 V DC")),
     false,
     {"5"}},
    {"a lift of 0.3 s on a fast meter",
     every(0, 50, times(10, "5.000 V DC")) + every(500, 50, times(7, "0.000 V DC")) +
         every(850, 50, times(12, "5.000 V DC")),
     false,
     {"5", "5"}},
    {"floating noise is never captured",
     every(0, 300,
           {"0.412 V DC", "0.173 V DC", "0.356 V DC", "0.250 V DC", "0.198 V DC", "0.377 V DC", "0.301 V DC",
            "0.140 V DC"}),
     false,
     {}},
    {"below 0.1 V is never captured", every(0, 300, times(6, "0.095 V DC")), false, {}},
    {"a ground pin waits for the key", contact(0, "5.000 V DC"), true, {}},
    {"AC is never captured", every(0, 300, times(6, "5.000 V AC")), false, {}},
    {"HOLD is never captured", every(0, 300, times(6, "5.000 V DC HOLD")), false, {}},
    {"a meter at 0.5 readings/s",
     every(0, 2000, times(3, "5.00 V DC")) + every(6000, 2000, times(2, "0.00 V DC")) +
         every(10000, 2000, times(4, "5.00 V DC")),
     false,
     {"5", "5"}},
    {"a scratchy contact held for 15 s", scratchy(6), false, {"3.6"}},
    // The meter already steady when the technician clicks a pin: those readings began before it.
    {"a pin chosen by hand while steady", every(0, 300, times(20, "3.600 V DC")), false, {}, 1500},
    {"a pin chosen by hand, then a lift and a landing",
     every(0, 300, times(8, "3.600 V DC")) + every(2400, 300, times(2, "0.000 V DC")) +
         contact(3000, "3.600 V DC"),
     false,
     {"3.6"},
     1500},
    {"a pin chosen by hand, then a slide to another value",
     every(0, 300, times(8, "3.600 V DC")) + every(2400, 300, times(5, "5.000 V DC")),
     false,
     {"5"},
     1500},
    {"a pin chosen by hand with the probe in the air",
     every(0, 300, times(4, "0.000 V DC")) + contact(1200, "3.600 V DC"),
     false,
     {"3.6"},
     600},
};
INSTANTIATE_TEST_SUITE_P(Scripts, HandsFreeTable, ::testing::ValuesIn(handsFreeCases),
                         harnvik::testing::CaseName());

// The same loop as CapturesEachContactOnce, taking the history so the caller chooses what kinds it
// reads.
std::vector<std::string> capturedHandsFree(ReadingHistory& history, const HandsFreeCase& c) {
    std::vector<std::string> captured;
    std::size_t next = 0;
    const std::int64_t end = c.lines.empty() ? 0 : c.lines.back().atMs + 500;
    for (std::int64_t now = 0; now <= end; now += 10) {
        while (next < c.lines.size() && c.lines[next].atMs <= now)
            feed(history, c.lines[next++]);
        history.aliveAt(now);
        if (c.chosenByHandAtMs == now)
            history.pinChosenByHand();
        // As there, the pin counts as a ground pin until the hand choice.
        const bool groundPin = c.groundPin || (c.chosenByHandAtMs && now < *c.chosenByHandAtMs);
        if (const std::optional<SteadyRun> run = history.handsFreeRun(now, groundPin)) {
            captured.push_back(run->text);
            history.capturedThrough(run->lastSequence);
        }
    }
    return captured;
}

// DC volts keep their hands-free rules when the history reads every kind.
TEST_P(HandsFreeTable, CapturesTheSameWhenEveryKindIsRead) {
    // Reading every kind must capture the same DC volts contacts as the default history.
    ReadingHistory history(KindsRead::Every);
    EXPECT_EQ(capturedHandsFree(history, GetParam()), GetParam().captured);
}

class UnpoweredHandsFreeTable : public ::testing::TestWithParam<HandsFreeCase> {};

TEST_P(UnpoweredHandsFreeTable, CapturesEachContactOnce) {
    // The unpowered scripts need a history that reads every kind, or their lines would be refused.
    ReadingHistory history(KindsRead::Every);
    EXPECT_EQ(capturedHandsFree(history, GetParam()), GetParam().captured);
}

// Resistance and diode readings of open leads, shared by the scripts below.
const std::string openLeads = "inf M\xE2\x84\xA6 AUTO";
const std::string diodeOpen = "inf mV DC DIODE";

// Open readings are never captured but, seen at least twice, serve as a lift; a single one is a
// bounce. A short is captured even where the pin expects ground, unlike a voltage.
const HandsFreeCase unpoweredHandsFreeCases[] = {
    {"open leads are never captured", every(0, 300, times(12, openLeads)), false, {}},
    {"a short, on a ground pin too",
     every(0, 300, times(3, openLeads)) + every(900, 300, times(6, "200 m\xE2\x84\xA6 AUTO")),
     true,
     {"0.2"}},
    {"a dead short in diode mode",
     every(0, 300, times(2, diodeOpen)) + every(600, 300, times(6, "0.0 mV DC DIODE")),
     false,
     {"0"}},
    {"held on one pin fills one pin",
     every(0, 300, {diodeOpen}) + every(300, 300, times(15, "512.0 mV DC DIODE")),
     false,
     {"0.512"}},
    {"lifted into OL and landed on the next pin",
     every(0, 300, times(5, "512.0 mV DC DIODE")) + every(1500, 300, times(2, diodeOpen)) +
         every(2100, 300, times(5, "498.0 mV DC DIODE")),
     false,
     {"0.512", "0.498"}},
    {"lifted and landed on a pin of the same reading",
     every(0, 300, times(5, "512.0 mV DC DIODE")) + every(1500, 300, times(2, diodeOpen)) +
         every(2100, 300, times(5, "512.0 mV DC DIODE")),
     false,
     {"0.512", "0.512"}},
    {"one reading of OL is a bounce",
     every(0, 300, times(5, "1.200 k\xE2\x84\xA6")) + every(1500, 300, {openLeads}) +
         every(1800, 300, times(5, "1.200 k\xE2\x84\xA6")),
     false,
     {"1200"}},
    {"a pin chosen by hand with the probe lifted",
     every(0, 300, times(4, openLeads)) + every(1200, 300, times(5, "1.200 k\xE2\x84\xA6")),
     false,
     {"1200"},
     600},
};
INSTANTIATE_TEST_SUITE_P(Unpowered, UnpoweredHandsFreeTable, ::testing::ValuesIn(unpoweredHandsFreeCases),
                         harnvik::testing::CaseName());

// Three 5 V readings are captured by key at 700 ms, then the same value goes on: the probe has not
// moved, so hands-free must not capture it a second time.
TEST(HandsFree, AfterACaptureByKeyTheProbeMustMoveFirst) {
    ReadingHistory history;
    for (const Line& line : every(0, 300, times(3, "5.000 V DC")))
        feed(history, line);
    history.aliveAt(700);
    const std::optional<SteadyRun> byKey = history.steadyRun(700);
    ASSERT_TRUE(byKey.has_value());
    history.capturedThrough(byKey->lastSequence);
    for (const Line& line : every(900, 300, times(5, "5.000 V DC")))
        feed(history, line);
    history.aliveAt(2200);
    EXPECT_FALSE(history.probeMoved());
    EXPECT_EQ(history.handsFreeRun(2200, false), std::nullopt);
}

// A meter at 10,000 readings a second for 5 s, its lines read in blocks of 200 every 20 ms as a pipe
// delivers them: steady, captured just after the key, and kept by time within the cap.
TEST(FastMeter, TenThousandReadingsASecondAreSteady) {
    const MeterLine lower = *parseMeterLine("P1: 3.6012 V DC");
    const MeterLine upper = *parseMeterLine("P1: 3.6013 V DC");
    constexpr std::int64_t keyAtMs = 1500;
    ReadingHistory history;
    const CaptureWait wait(keyAtMs);
    std::optional<CaptureWait::Step> decided;
    std::int64_t decidedAtMs = 0;
    for (std::int64_t now = 0; now < 5000; now += 20) {
        for (int line = 0; line < 200; ++line)
            history.add(line % 2 == 0 ? lower : upper, now);
        history.aliveAt(now);
        // From 500 ms the blocks span more than the 0.4 s a run needs, so every tick must find
        // one.
        if (now >= 500) {
            ASSERT_TRUE(history.steadyRun(now).has_value()) << now;
        }
        if (now >= keyAtMs && !decided) {
            const CaptureWait::Step step = wait.check(history, now);
            if (step.outcome != CaptureWait::Outcome::Waiting) {
                decided = step;
                decidedAtMs = now;
            }
        }
    }
    ASSERT_TRUE(decided.has_value());
    ASSERT_EQ(decided->outcome, CaptureWait::Outcome::Captured);
    EXPECT_TRUE(decided->run->text == "3.6012" || decided->run->text == "3.6013") << decided->run->text;
    // 40 ms is two blocks after the key, as two readings after the key are needed.
    EXPECT_LE(decidedAtMs - keyAtMs, 40);
    const std::deque<TimedReading>& kept = history.readings();
    // The history keeps readings by time but never more than the cap.
    EXPECT_LE(kept.size(), steadyRules.keepAtMost);
    // The kept readings still span the keep time, less one block of 20 ms.
    EXPECT_GE(kept.back().atMs - kept.front().atMs, steadyRules.keepForMs - 20);
}

// However many lines come at once, no more than the cap are kept.
TEST(FastMeter, AFloodKeepsAtMostTheCap) {
    // Timestamps advance one millisecond per thousand lines, so age alone would drop nothing; only
    // the count cap limits what is kept.
    const MeterLine line = *parseMeterLine("P1: 3.6012 V DC");
    ReadingHistory history;
    for (std::size_t i = 0; i < 3 * steadyRules.keepAtMost; ++i)
        history.add(line, static_cast<std::int64_t>(i / 1000));
    EXPECT_EQ(history.readings().size(), steadyRules.keepAtMost);
}

} // namespace
} // namespace harnvik::meter
