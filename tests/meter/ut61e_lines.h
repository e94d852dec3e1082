#pragma once

#include "es51922.h"
#include "guide/reading_kind.h"
#include "meter/capture.h"

#include <array>
#include <limits>
#include <optional>

// What sigrok-cli 0.7.2 prints for a UNI-T UT61E through its uni-t-ut61e-ser driver, for each of the
// meter's switches: the parser's table reads these lines, and the handheld's end-to-end test shows
// that the real driver prints them for the packets of the simulated meter.
namespace ut61e {

struct PrintedLine {
    const char* name;
    double value;
    es51922::Switches switches;
    const char* line;
    std::optional<harnvik::meter::Refusal> refusal;
    const char* captured;                     // what a capture writes, when it may
    std::optional<harnvik::ReadingKind> kind; // what the reading measures, of the guide's kinds
    const char* valueText;                    // in the kind's unit; empty when open
    // What a capture by the meter's mode writes into the reading of that kind: empty when it
    // refuses, and then for the row's refusal.
    const char* byMode;
};

inline constexpr double overload = std::numeric_limits<double>::infinity();

inline constexpr auto printedLines = [] {
    using es51922::Function;
    using enum harnvik::meter::Refusal;
    using harnvik::ReadingKind;
    constexpr ReadingKind DcVolts = ReadingKind::DcVolts;
    constexpr ReadingKind Resistance = ReadingKind::Resistance;
    return std::array<PrintedLine, 21>{{
        {"DC voltage", 3.6, {}, "P1: 3.600 V DC AUTO", std::nullopt, "3.6", DcVolts, "3.6", "3.6"},
        {"negative", -3.6, {}, "P1: -3.600 V DC AUTO", std::nullopt, "-3.6", DcVolts, "-3.6", "-3.6"},
        {"below a volt in millivolts",
         0.512,
         {},
         "P1: 512.0 mV DC AUTO",
         std::nullopt,
         "0.512",
         DcVolts,
         "0.512",
         "0.512"},
        {"the 220 mV range",
         0.0123,
         {},
         "P1: 12.30 mV DC AUTO",
         std::nullopt,
         "0.0123",
         DcVolts,
         "0.0123",
         "0.0123"},
        {"zero", 0, {}, "P1: 0.00 mV DC AUTO", std::nullopt, "0", DcVolts, "0", "0"},
        {"a low battery is not printed",
         3.6,
         {.lowBattery = true},
         "P1: 3.600 V DC AUTO",
         std::nullopt,
         "3.6",
         DcVolts,
         "3.6",
         "3.6"},
        {"HOLD", 3.6, {.hold = true}, "P1: 3.600 V DC HOLD AUTO", Held, "", DcVolts, "3.6", ""},
        {"MAX", 3.6, {.max = true}, "P1: 3.600 V DC MAX AUTO", Maximum, "", DcVolts, "3.6", ""},
        {"MIN", 3.6, {.min = true}, "P1: 3.600 V DC MIN AUTO", Minimum, "", DcVolts, "3.6", ""},
        {"REL", 0.5, {.rel = true}, "P1: 500.0 mV DC AUTO REL", Relative, "", DcVolts, "0.5", ""},
        {"diode",
         0.512,
         {.function = Function::Diode},
         "P1: 512.0 mV DC DIODE",
         Diode,
         "",
         ReadingKind::Diode,
         "0.512",
         "0.512"},
        {"a shorted diode",
         0,
         {.function = Function::Diode},
         "P1: 0.0 mV DC DIODE",
         Diode,
         "",
         ReadingKind::Diode,
         "0",
         "0"},
        {"open leads in diode mode",
         overload,
         {.function = Function::Diode},
         "P1: inf mV DC DIODE",
         Overload,
         "",
         ReadingKind::Diode,
         "",
         "OL"},
        {"resistance",
         1200,
         {.function = Function::Ohms},
         "P1: 1.2000 k\xE2\x84\xA6 AUTO",
         NotVolts,
         "",
         Resistance,
         "1200",
         "1200"},
        {"a short on resistance",
         0.2,
         {.function = Function::Ohms},
         "P1: 0.20 \xE2\x84\xA6 AUTO",
         NotVolts,
         "",
         Resistance,
         "0.2",
         "0.2"},
        {"megohms",
         4.7e6,
         {.function = Function::Ohms},
         "P1: 4.700 M\xE2\x84\xA6 AUTO",
         NotVolts,
         "",
         Resistance,
         "4700000",
         "4700000"},
        {"overload", overload, {}, "P1: inf V DC AUTO", Overload, "", DcVolts, "", ""},
        {"negative overload is told apart by nothing",
         -overload,
         {},
         "P1: inf V DC AUTO",
         Overload,
         "",
         DcVolts,
         "",
         ""},
        {"open leads on resistance",
         overload,
         {.function = Function::Ohms},
         "P1: inf M\xE2\x84\xA6 AUTO",
         Overload,
         "",
         Resistance,
         "",
         "OL"},
        {"AC",
         230.1,
         {.function = Function::AcVolts},
         "P1: 230.1 V AC AUTO",
         AlternatingCurrent,
         "",
         std::nullopt,
         "",
         ""},
        {"AC below a volt",
         0.5,
         {.function = Function::AcVolts},
         "P1: 500.0 mV AC AUTO",
         AlternatingCurrent,
         "",
         std::nullopt,
         "",
         ""},
    }};
}();
static_assert(printedLines.size() == 21);

} // namespace ut61e
