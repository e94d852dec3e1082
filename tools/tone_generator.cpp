// Writes the capture tones of meter/tone_shapes.h as WAV files (16-bit mono PCM) into the folder
// given as its argument. The build runs it and compiles the files into the program's resources.

#include "meter/tone_shapes.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using harnvik::meter::ToneShape;

// Builds the tone as signed 16-bit samples: `bursts` sine bursts at frequencyHz with silent gaps
// between them, then a silent tail. n bursts give n-1 gaps, since no gap comes before the first.
std::vector<std::int16_t> synthesize(const ToneShape& shape) {
    using namespace harnvik::meter;
    // Multiplies before dividing, and in size_t, so short durations keep their samples: at a rate
    // of 44100, 30 ms gives 44100*30/1000 = 1323 samples.
    const auto samplesOf = [](int ms) { return static_cast<std::size_t>(toneSampleRate) * ms / 1000; };
    const std::size_t burst = samplesOf(shape.burstMs);
    const std::size_t gap = samplesOf(shape.gapMs);
    const std::size_t ramp = samplesOf(toneRampMs);
    std::vector<std::int16_t> samples;
    // This is only a capacity hint for the pushes below; a different total would change nothing
    // that is written.
    samples.reserve(samplesOf(durationMs(shape) + toneTailMs));
    for (int index = 0; index < shape.bursts; ++index) {
        if (index > 0)
            samples.insert(samples.end(), gap, 0);
        for (std::size_t n = 0; n < burst; ++n) {
            // Distance to the nearer end of the burst, so the ramp rises at the start and falls
            // the same way at the end. Since n < burst, burst-1-n cannot wrap.
            const std::size_t edge = std::min(n, burst - 1 - n);
            // A raised cosine from 0 at the burst's ends to 1 at `ramp` samples in: with ramp 4,
            // edge 2 gives 0.5-0.5*cos(pi/2) = 0.5. A ramp of 0 takes the first branch for every
            // sample, so nothing divides by it.
            const double envelope = edge >= ramp
                                        ? 1.0
                                        : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) /
                                                               static_cast<double>(ramp));
            // n restarts at 0 in each burst, so every burst begins at phase zero.
            const double phase =
                2.0 * std::numbers::pi * shape.frequencyHz * static_cast<double>(n) / toneSampleRate;
            samples.push_back(
                static_cast<std::int16_t>(std::lround(32767.0 * toneAmplitude * envelope * std::sin(phase))));
        }
    }
    samples.insert(samples.end(), samplesOf(toneTailMs), 0);
    return samples;
}

// WAV's fields are little-endian whatever the machine that builds.
void putLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int index = 0; index < width; ++index)
        bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFFU));
}

std::string wavFile(const std::vector<std::int16_t>& samples) {
    constexpr std::uint32_t bytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
    std::string bytes = "RIFF";
    // The RIFF size counts everything after its own eight bytes: WAVE (4), the fmt chunk (8+16)
    // and the data header (8) make 36. So 1000 samples give 36+2000 = 2036.
    putLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);                                              // format chunk size
    putLittleEndian(bytes, 1, 2);                                               // PCM
    putLittleEndian(bytes, 1, 2);                                               // mono
    putLittleEndian(bytes, harnvik::meter::toneSampleRate, 4);                  // frames per second
    putLittleEndian(bytes, harnvik::meter::toneSampleRate * bytesPerSample, 4); // bytes per second
    putLittleEndian(bytes, bytesPerSample, 2);                                  // bytes per frame
    putLittleEndian(bytes, 16, 2);                                              // bits per sample
    bytes += "data";
    putLittleEndian(bytes, dataBytes, 4);
    for (const std::int16_t sample : samples)
        putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: harnvik_tones FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    for (const ToneShape& shape : harnvik::meter::toneShapes) {
        const std::string bytes = wavFile(synthesize(shape));
        std::ofstream file(folder / shape.file, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Catches a failed open as well as a failed write; files written before this one stay.
        if (!file) {
            std::cerr << "harnvik_tones: cannot write " << (folder / shape.file).string() << '\n';
            return 1;
        }
    }
    return 0;
}
