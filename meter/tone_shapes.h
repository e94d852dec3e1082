#pragma once

#include "meter/capture.h"

#include <array>
#include <cstddef>

namespace harnvik::meter {

// The tones as data: the build writes each into a WAV file of the program's resources, and the
// tests recognise them by their frequency. Each is a sine in one or more equal bursts, short enough
// not to overlap the next capture and different enough in pitch and rhythm to tell apart unseen.
struct ToneShape {
    CaptureTone tone;
    const char* file; // in the resources under :/tones/
    int frequencyHz;
    int bursts;
    int burstMs;
    int gapMs;
};

inline constexpr std::array toneShapes{
    ToneShape{CaptureTone::InRange, "in-range.wav", 1000, 1, 120, 0},
    ToneShape{CaptureTone::OutOfRange, "out-of-range.wav", 500, 2, 50, 30},
    ToneShape{CaptureTone::Refused, "refused.wav", 250, 1, 150, 0},
};
static_assert(toneShapes.size() == 3, "one tone for each way a capture ends");

constexpr const ToneShape& shapeOf(CaptureTone tone) {
    return toneShapes[static_cast<std::size_t>(tone)];
}
static_assert(shapeOf(CaptureTone::InRange).tone == CaptureTone::InRange &&
                  shapeOf(CaptureTone::OutOfRange).tone == CaptureTone::OutOfRange &&
                  shapeOf(CaptureTone::Refused).tone == CaptureTone::Refused,
              "the rows follow the order of CaptureTone");

constexpr int durationMs(const ToneShape& shape) {
    return shape.bursts * shape.burstMs + (shape.bursts - 1) * shape.gapMs;
}

inline constexpr int toneSampleRate = 44100;
// Silence after each tone: a sound server that drops the last moments of a stream it is handed
// drops silence, not the tone.
inline constexpr int toneTailMs = 400;
// Each burst rises and falls over this long, so that it starts and ends without a click.
inline constexpr int toneRampMs = 5;
// Peak amplitude as a fraction of full scale: clearly audible, yet below the level of a system alert.
inline constexpr double toneAmplitude = 0.5;

} // namespace harnvik::meter
