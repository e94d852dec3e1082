#pragma once

#include "guide/reading_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik {

// A reading of any kind as an exact value, or open (the meter's OL). The value is kept in halves of a
// millionth of the kind's unit (µV, µΩ): even when exact to the millionth, odd when a non-zero digit
// lies beyond it (the value then lies strictly between its two neighbours), so that order, medians
// and limits are exact. DC volts saturate far beyond any meter (10^12 V), as the guide's fields do.
struct KindValue {
    bool open = false;
    std::int64_t halfMicros = 0;

    friend bool operator==(const KindValue&, const KindValue&) = default;
};

inline constexpr std::int64_t halfMicrosPerUnit = 2'000'000;

// A reading of the kind as a technician types it, blanks or tabs around it, independent of the locale
// and linear in the length of the text: digits with at most one decimal point or comma, then
// - DC volts: a sign allowed, an optional unit "V", "v", "mV" or "mv" ("MV" is mega, not a reading);
// - diode: an optional "V", "v", "mV" or "mv";
// - resistance: an optional prefix "m", "k" or "M", then an optional "Ω" (U+2126 or U+03A9) or
//   "ohm" / "ohms" in any case: "1.2k", "1,2 kΩ", "1200", "0.2";
// - diode and resistance: "OL" (open) in either case; a value beyond the largest reading
//   (largestReadingUnits) is none.
// Anything else is not a reading.
std::optional<KindValue> parseKindReading(ReadingKind kind, std::u16string_view text);

// The value in its kind's unit as a plain decimal, trailing zeros dropped: "3.58 V", "0.512 V";
// resistance with the prefix that suits it: "820 Ω", "1.2 kΩ", "4.7 MΩ"; open is "OL". Beyond the
// millionth a value is shown cut to it.
std::string valueInWords(ReadingKind kind, const KindValue& value);
// A text that parseKindReading reads back as exactly this value, for any kind it is a value of: a plain
// decimal without unit ("3.58", "-0.002", "1200"), a value beyond the millionth with a last digit 5
// after it ("0.5120005"), or "OL".
std::u16string exactText(const KindValue& value);
// A difference of two values in the kind's unit, without sign: "0.42 V", "1.5 kΩ".
std::string differenceInWords(ReadingKind kind, std::int64_t halfMicros);

} // namespace harnvik
