#pragma once

#include "guide/reading_kind.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik::meter {

enum class Coupling : std::uint8_t { None, DC, AC };

// One reading as sigrok-cli's analog output prints it: "P1: 3.601200 V DC", "P1: inf µV DC".
struct MeterLine {
    std::string channel; // "P1"
    std::string display; // the meter's own text after the channel: "3.601200 V DC"
    bool volts = false;  // the unit is the volt, with any SI prefix
    Coupling coupling = Coupling::None;
    bool overload = false; // inf or nan
    bool diode = false;    // diode test
    bool relative = false; // REL: a difference from a stored value, not a voltage
    // Held, recorded or derived values: the display is not the input now.
    bool hold = false;
    bool minimum = false;
    bool maximum = false;
    bool average = false;
    bool rms = false;
    bool reference = false;
    bool unstable = false; // the meter itself says the value is still moving
    // The value's magnitude, in volts or ohms, is beyond any meter's (largestReadingUnits): a
    // damaged line, not a reading.
    bool beyondAnyMeter = false;
    std::string voltsText; // in volts, plain decimal ("3.6012"); empty unless volts and finite
    // What the meter measures, when it is one of the guide's kinds: a DC voltage, a diode test (in
    // volts, with or without DC: "512.0 mV DC DIODE", "0.512 V DIODE") or a resistance in Ω (U+2126,
    // or U+03A9). AC, volts without a coupling and other units are none.
    std::optional<harnvik::ReadingKind> kind;
    std::string valueText; // in the kind's unit (V or Ω), plain decimal; empty without a kind or when open
    // The power of ten, in the unit (V or Ω), of the last digit the meter printed: -6 for
    // "3.601200 V", -5 for "12.30 mV", -1 for "1.2000 kΩ". Meaningful only where voltsText or
    // valueText is set.
    int lastDigitPowerOfTen = 0;
};

// The line without its end-of-line; nullopt for anything that is not a reading.
std::optional<MeterLine> parseMeterLine(std::string_view line);

// The meter's digits as a plain decimal in volts: the value scaled by ten to the given power,
// without exponent and without trailing zeros after the point ("12.300" at -3 is "0.0123").
// nullopt unless the value is a decimal number.
std::optional<std::string> scaledDecimal(std::string_view value, int powerOfTen);

// The power of ten of the value's last printed digit once scaled by ten to the given power:
// "3.601200" at 0 is -6, "12.30" at -3 is -5, "5" at 0 is 0. nullopt unless a decimal number.
std::optional<int> lastDigitPowerOfTen(std::string_view value, int powerOfTen);

// Cuts a byte stream into lines as it arrives. A line longer than maxLineLength is dropped whole,
// so that a flood without line ends holds no more than that much memory.
class LineSplitter {
public:
    static constexpr std::size_t maxLineLength = 256;

    template <typename OnLine> void feed(std::string_view bytes, OnLine&& onLine) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!overlong_) {
                if (partial_.size() + piece.size() > maxLineLength) {
                    overlong_ = true;
                    partial_.clear();
                } else {
                    partial_.append(piece);
                }
            }
            if (end == std::string_view::npos)
                return;
            if (overlong_) {
                ++droppedLines_;
            } else {
                std::string_view line = partial_;
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                onLine(line);
            }
            partial_.clear();
            overlong_ = false;
            bytes.remove_prefix(end + 1);
        }
    }

    void reset() {
        partial_.clear();
        overlong_ = false;
    }
    std::size_t droppedLines() const { return droppedLines_; }

private:
    std::string partial_;
    bool overlong_ = false;
    std::size_t droppedLines_ = 0;
};

} // namespace harnvik::meter
