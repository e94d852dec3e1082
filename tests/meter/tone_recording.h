#pragma once

#include "meter/tone_shapes.h"
#include "pulse_server.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// What a null sink of PulseServer played, recorded with parec, and the tones told apart in it.
namespace toneRecording {

inline constexpr int sampleRate = harnvik::meter::toneSampleRate;
// Louder than this is the tone: the null sink is otherwise perfectly silent.
inline constexpr int loudSample = 1000;
// Quieter than this for longer ends a burst: a sine's own zero crossings last a sample or two.
inline constexpr int burstGapSamples = sampleRate * 10 / 1000;

struct Burst {
    std::size_t first = 0;
    std::size_t last = 0; // the last loud sample
    int crossings = 0;
    double frequencyHz() const {
        // A sine crosses zero twice a period.
        return crossings * sampleRate / 2.0 / static_cast<double>(last - first);
    }
    double lengthMs() const { return static_cast<double>(last - first) * 1000 / sampleRate; }
};

// The loud stretches of a recording from a sample on, each with the zero crossings within it.
inline std::vector<Burst> burstsIn(const std::vector<std::int16_t>& samples, std::size_t since) {
    std::vector<Burst> bursts;
    std::size_t quiet = burstGapSamples;
    for (std::size_t index = since; index < samples.size(); ++index) {
        if (std::abs(samples[index]) < loudSample) {
            ++quiet;
            continue;
        }
        if (quiet >= burstGapSamples)
            bursts.push_back({index, index, 0});
        Burst& burst = bursts.back();
        for (std::size_t from = burst.last; from < index; ++from)
            burst.crossings += (samples[from] < 0) != (samples[from + 1] < 0) ? 1 : 0;
        burst.last = index;
        quiet = 0;
    }
    return bursts;
}

// Whether a whole tone has been heard since a sample: a burst, and after the last one a silence
// longer than the gap between two bursts of a tone.
inline bool wholeToneHeard(const std::vector<std::int16_t>& samples, std::size_t since) {
    const std::vector<Burst> bursts = burstsIn(samples, since);
    if (bursts.empty())
        return false;
    constexpr int longestGapMs =
        std::ranges::max_element(harnvik::meter::toneShapes, {}, &harnvik::meter::ToneShape::gapMs)->gapMs;
    return samples.size() - bursts.back().last >
           static_cast<std::size_t>(sampleRate) * (longestGapMs + 30) / 1000;
}

// What the null sink played, as parec hears it on its monitor: 16-bit mono at the tones' rate.
class Recording {
public:
    Recording() {
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=") + PulseServer::monitor(), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--latency-msec=10")});
    }
    ~Recording() {
        parec_.kill();
        parec_.waitForFinished(1000);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Once the server has parec's stream. An idle null sink mixes two seconds at a time; suspended
    // and resumed, it starts afresh at the pace parec asks for.
    static bool listening() {
        if (pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                .isEmpty())
            return false;
        const QString sink = PulseServer::monitor().section(QLatin1Char('.'), 0, 0);
        pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")});
        pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
        return true;
    }
    const std::vector<std::int16_t>& samples() {
        take();
        return samples_;
    }

private:
    static QByteArray pactl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(2000);
        return process.readAllStandardOutput().trimmed();
    }

    void take() {
        bytes_ += parec_.readAllStandardOutput();
        const qsizetype whole = bytes_.size() / 2;
        if (whole == 0)
            return;
        const std::size_t old = samples_.size();
        samples_.resize(old + static_cast<std::size_t>(whole));
        std::memcpy(samples_.data() + old, bytes_.constData(), static_cast<std::size_t>(whole) * 2);
        bytes_.remove(0, whole * 2);
    }

    QProcess parec_;
    QByteArray bytes_;
    std::vector<std::int16_t> samples_;
};

} // namespace toneRecording
