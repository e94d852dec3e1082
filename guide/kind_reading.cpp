/*
 * Reads a technician's typed reading into an exact count of half-millionths of the kind's unit,
 * and writes such counts back as words or as text that reads back exactly. Parsing skips blanks,
 * takes OL or a sign, scans digits with one separator, and asks unitPower for the power of ten of
 * the prefix. It then scales whole and fraction digits to millionths, clamping at 10^12 units.
 * Words and exact texts both go through decimal, which sees only the halved magnitude.
 */
#include "guide/kind_reading.h"

#include <array>
#include <cstdlib>

namespace harnvik {

namespace {

// 10^12 of the kind's unit; in micros that is 10^18, and twice that plus one still fits in int64.
constexpr std::int64_t saturatedUnits = 1'000'000'000'000;
constexpr std::array<std::int64_t, 13> powersOfTen{
    1,          10,          100,           1'000,          10'000,          100'000,          1'000'000,
    10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000, 100'000'000'000, 1'000'000'000'000};
static_assert(powersOfTen.size() == 13);

bool isBlankUnit(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}
bool isDigitUnit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}
char16_t lower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view lowerWord) {
    if (text.size() < lowerWord.size())
        return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i)
        if (lower(text[i]) != lowerWord[i])
            return false;
    return true;
}

// The unit after the number, blanks before it allowed: the power of ten of its prefix, or nullopt
// when the rest is no unit of the kind.
std::optional<int> unitPower(ReadingKind kind, std::u16string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && isBlankUnit(rest[i]))
        ++i;
    rest.remove_prefix(i);
    while (!rest.empty() && isBlankUnit(rest.back()))
        rest.remove_suffix(1);
    // Nothing after the number means the plain unit: "1200" reads as ohms, "3.58" as volts.
    if (rest.empty())
        return 0;
    if (kind != ReadingKind::Resistance) {
        if (rest == u"V" || rest == u"v")
            return 0;
        if (rest == u"mV" || rest == u"mv")
            return -3;
        return std::nullopt;
    }
    int power = 0;
    // Only a prefix m, k or M is taken here, so "mohm" is milliohms and "M" alone is megohms.
    if (rest.front() == u'm' || rest.front() == u'k' || rest.front() == u'M') {
        power = rest.front() == u'm' ? -3 : rest.front() == u'k' ? 3 : 6;
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest == u"\u2126" || rest == u"\u03A9")
        return power;
    if (rest.size() == 3 && startsWithIgnoringCase(rest, u"ohm"))
        return power;
    if (rest.size() == 4 && startsWithIgnoringCase(rest, u"ohms"))
        return power;
    return std::nullopt;
}

std::string decimal(std::int64_t micros) {
    std::string text = std::to_string(micros / 1'000'000);
    if (const std::int64_t fraction = micros % 1'000'000; fraction != 0) {
        // Adding 10^6 keeps the leading zeros of the six-digit fraction: 12000 gives "1012000",
        // then "012000", trimmed to "012", so decimal(12000) is "0.012".
        std::string digits = std::to_string(1'000'000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::string magnitudeInWords(ReadingKind kind, std::int64_t halfMicros) {
    // Halving drops the beyond bit, so the value is shown cut to the millionth.
    const std::int64_t micros = std::llabs(halfMicros) / 2;
    if (kind != ReadingKind::Resistance)
        return decimal(micros) + " V";
    // From 10^12 µΩ (1 MΩ) the micros become micro-megohms: 4.7 MΩ is 4.7×10^12, divided to
    // 4,700,000 and printed "4.7".
    if (micros >= 1'000'000 * powersOfTen[6])
        return decimal(micros / powersOfTen[6]) + " M\u2126";
    if (micros >= 1'000'000 * powersOfTen[3])
        return decimal(micros / powersOfTen[3]) + " k\u2126";
    return decimal(micros) + " \u2126";
}

} // namespace

std::optional<KindValue> parseKindReading(ReadingKind kind, std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end && isBlankUnit(text[i]))
        ++i;
    // Only diode and resistance know OL; for DC volts "OL" reaches the digit scan, finds no digit
    // and is no reading. Anything but blanks after OL makes the text no reading.
    if (kind != ReadingKind::DcVolts && startsWithIgnoringCase(text.substr(i), u"ol")) {
        std::size_t after = i + 2;
        while (after < end && isBlankUnit(text[after]))
            ++after;
        if (after == end)
            return KindValue{.open = true};
        return std::nullopt;
    }
    bool negative = false;
    if (kind == ReadingKind::DcVolts && i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t numberAt = i;
    bool seenSeparator = false;
    std::size_t digits = 0;
    for (; i < end; ++i) {
        // A second point or comma rejects the whole text, so "1.2.3" is no reading rather than
        // 1.2.
        if (text[i] == u'.' || text[i] == u',') {
            if (seenSeparator)
                return std::nullopt;
            seenSeparator = true;
        } else if (isDigitUnit(text[i])) {
            ++digits;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    const std::optional<int> power = unitPower(kind, text.substr(i));
    if (!power)
        return std::nullopt;

    // Digits kept after the point: those down to the millionth of the unit.
    const int keptDigits = 6 + *power;
    // With wholePower the unit's power plus three, mostWhole is always 10^12 units in the typed
    // prefix: 10^12 V, 10^15 mV, 10^9 kΩ, 10^6 MΩ. Clamping to it at each digit keeps whole from
    // overflowing however long the text is.
    const int wholePower = 3 + *power;
    const auto kept = static_cast<std::size_t>(keptDigits);
    const std::int64_t mostWhole = saturatedUnits / powersOfTen[static_cast<std::size_t>(wholePower)] * 1000;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    std::size_t fractionDigits = 0;
    bool beyond = false;
    bool saturated = false;
    bool inFraction = false;
    for (std::size_t at = numberAt; at < i; ++at) {
        if (!isDigitUnit(text[at])) {
            inFraction = true;
            continue;
        }
        const int digit = text[at] - u'0';
        if (!inFraction) {
            whole = whole * 10 + digit;
            if (whole > mostWhole) {
                saturated = true;
                whole = mostWhole;
            }
        } else if (fractionDigits < kept) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (digit != 0) {
            beyond = true;
        }
    }
    // For "1.2k": kept is 9, whole 1, fraction 2 of one digit, so 10^9 + 2×10^8 = 1.2×10^9 µΩ,
    // which is 1200 Ω.
    std::int64_t micros = whole * powersOfTen[kept] + fraction * powersOfTen[kept - fractionDigits];
    constexpr std::int64_t largestMicros = largestReadingUnits * 1'000'000;
    // Diode and resistance refuse anything past largestReadingUnits, and the bound itself when a
    // digit lies beyond it; DC volts instead saturate below.
    if (kind != ReadingKind::DcVolts &&
        (saturated || micros > largestMicros || (micros == largestMicros && beyond)))
        return std::nullopt;
    if (saturated || micros > saturatedUnits * 1'000'000) {
        micros = saturatedUnits * 1'000'000;
        beyond = true;
    }
    // The odd half lies between the neighbours: 0.5120005 V is 2×512,000 + 1 = 1,024,001.
    const std::int64_t magnitude = 2 * micros + (beyond ? 1 : 0);
    return KindValue{.open = false, .halfMicros = negative ? -magnitude : magnitude};
}

std::string valueInWords(ReadingKind kind, const KindValue& value) {
    if (value.open)
        return "OL";
    std::string words = magnitudeInWords(kind, value.halfMicros);
    if (value.halfMicros < 0)
        words.insert(words.begin(), '-'); // not "-" + words, which MinGW's gcc 12 warns of wrongly
    return words;
}

std::u16string exactText(const KindValue& value) {
    if (value.open)
        return u"OL";
    const std::int64_t micros = std::llabs(value.halfMicros) / 2;
    std::string text = decimal(micros);
    // A negative text reads back only as DC volts, the one kind parseKindReading lets carry a
    // sign.
    if (value.halfMicros < 0)
        text.insert(text.begin(), '-'); // not "-" + text, which MinGW's gcc 12 warns of wrongly
    // An odd value gets six fraction digits then a 5, which parseKindReading reads as beyond the
    // millionth: "0.512" becomes "0.5120005", "3" becomes "3.0000005".
    if (value.halfMicros % 2 != 0)
        text +=
            (micros % 1'000'000 == 0 ? ".000000" : std::string(6 - (text.size() - text.find('.') - 1), '0')) +
            "5";
    return {text.begin(), text.end()};
}

std::string differenceInWords(ReadingKind kind, std::int64_t halfMicros) {
    return magnitudeInWords(kind, halfMicros);
}

} // namespace harnvik
