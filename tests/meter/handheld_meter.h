#pragma once

#include "es51922.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// A UNI-T UT61E handheld on the far end of a pseudo-terminal, as sigrok's uni-t-ut61e-ser driver reads
// one through its serial cable: its ES51922 chip sends a 14-byte packet about twice a second, and
// each packet carries what the meter measured in the period before it was sent. It plays a probe's
// value over time, the meter's switches (function, HOLD, MAX, MIN, REL), overload and its latency.
//
// libserialport takes a pty for a serial port only with the shim that sigrok_on_pty preloads.
namespace handheld {

using es51922::Switches;

class Meter {
public:
    // From atMs of the script on, the probe's value goes in a straight line from where it was to
    // value over rampMs, and stays; each packet adds noise up to ± noise. The switches are those
    // of the step in force when the measurement ends. With chargeMs, the value instead approaches
    // value as a capacitor charges, with that time constant: a rail's diode or resistance reading
    // climbing for seconds.
    struct Step {
        int atMs;
        double value;
        int rampMs = 0;
        double noise = 0;
        Switches switches = {};
        int chargeMs = 0;
    };

    static constexpr int defaultPeriodMs = 500;
    static constexpr int defaultIntegrationMs = 100;

    // A packet every periodMs. Like the meter's integrating converter, each carries the mean of the
    // input over integrationMs that began latencyMs before the packet was sent: by default the start
    // of the period before it, so that a probe moved later in that period is not in it.
    explicit Meter(int periodMs = defaultPeriodMs, int latencyMs = defaultPeriodMs,
                   int integrationMs = defaultIntegrationMs)
        : periodMs_(periodMs)
        , latencyMs_(latencyMs)
        , integrationMs_(std::clamp(integrationMs, 1, latencyMs)) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        char name[64] = {};
        if (ptsname_r(master_, name, sizeof name) != 0)
            return;
        // Raw, as the driver sets it anyway: nothing the meter sends is echoed or held for a line.
        const int slave = ::open(name, O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        termios settings{};
        tcgetattr(slave, &settings);
        cfmakeraw(&settings);
        tcsetattr(slave, TCSANOW, &settings);
        ::close(slave);
        port_ = name;
        start_ = Clock::now();
        scriptStart_ = start_;
        thread_ = std::thread([this] { run(); });
    }

    ~Meter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            ::close(master_);
    }

    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // "/dev/pts/N"; empty when no pty could be made.
    const std::string& port() const { return port_; }
    std::string device() const { return "uni-t-ut61e-ser:conn=" + port_; }
    int periodMs() const { return periodMs_; }

    // Plays the steps; the script's time 0 is the next packet's sending, so that packets go at
    // whole periods of the script. Before the first step the probe is at its value.
    void play(std::vector<Step> steps) {
        std::lock_guard lock(mutex_);
        script_ = std::move(steps);
        const auto sent = Clock::now() - start_;
        const auto periods = sent / std::chrono::milliseconds(periodMs_) + 1;
        scriptStart_ = start_ + periods * std::chrono::milliseconds(periodMs_);
    }
    // Steps added to the script being played, on its clock.
    void append(const std::vector<Step>& steps) {
        std::lock_guard lock(mutex_);
        script_.insert(script_.end(), steps.begin(), steps.end());
    }
    // Time on the script's clock, negative before its start.
    std::int64_t scriptElapsedMs() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - scriptStart_).count();
    }

private:
    using Clock = std::chrono::steady_clock;

    const Step* stepAt(double atMs) const {
        const Step* found = nullptr;
        for (const Step& step : script_)
            if (step.atMs <= atMs)
                found = &step;
        return found;
    }

    double valueAt(double atMs) const {
        if (script_.empty())
            return 0;
        double from = script_.front().value;
        for (std::size_t i = 0; i < script_.size(); ++i) {
            const Step& step = script_[i];
            if (i + 1 < script_.size() && script_[i + 1].atMs <= atMs) {
                from = step.value;
                continue;
            }
            if (atMs < step.atMs)
                return from;
            if (step.chargeMs > 0 && std::isfinite(step.value) && std::isfinite(from))
                return step.value + (from - step.value) * std::exp(-(atMs - step.atMs) / step.chargeMs);
            if (step.rampMs <= 0 || atMs >= step.atMs + step.rampMs || !std::isfinite(step.value))
                return step.value;
            return from + (step.value - from) * (atMs - step.atMs) / step.rampMs;
        }
        return from;
    }

    // What the meter measured for the packet sent at sentAtMs.
    es51922::Packet measured(double sentAtMs) {
        constexpr int samples = 20;
        const double begin = sentAtMs - latencyMs_;
        double sum = 0;
        for (int i = 0; i < samples; ++i)
            sum += valueAt(begin + integrationMs_ * (i + 0.5) / samples);
        const double end = begin + integrationMs_;
        const Step* step = stepAt(end);
        double value = sum / samples;
        if (step != nullptr && step->noise > 0 && std::isfinite(value))
            value += std::uniform_real_distribution<double>(-step->noise, step->noise)(random_);
        return es51922::packet(value, step != nullptr ? step->switches : Switches{});
    }

    // A port nobody has open drops what the meter sends, as a serial port does.
    bool portOpen() const {
        pollfd watched{master_, POLLOUT, 0};
        return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) == 0;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (auto next = start_ + std::chrono::milliseconds(periodMs_); !stopping_;
             next += std::chrono::milliseconds(periodMs_)) {
            if (wake_.wait_until(lock, next, [this] { return stopping_; }))
                return;
            // The driver asks nothing of this meter: whatever it writes is dropped.
            std::uint8_t drained[256];
            while (::read(master_, drained, sizeof drained) > 0)
                continue;
            if (!portOpen())
                continue;
            const double sentAtMs = std::chrono::duration<double, std::milli>(next - scriptStart_).count();
            const es51922::Packet packet = measured(sentAtMs);
            // Dropped when nobody reads and the queue is full, as a serial port drops it.
            [[maybe_unused]] const ssize_t written = ::write(master_, packet.data(), packet.size());
        }
    }

    const int periodMs_;
    const int latencyMs_;
    const int integrationMs_;
    int master_ = -1;
    std::string port_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<Step> script_;
    Clock::time_point start_;
    Clock::time_point scriptStart_;
    std::minstd_rand random_{61};
    std::thread thread_;
};

} // namespace handheld
