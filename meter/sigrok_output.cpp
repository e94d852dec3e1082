/*
 * Turns one line of sigrok-cli's analog output into a MeterLine: the channel before ": ", the
 * value as the first word, the unit as the second and flags after it. Values stay text:
 * scaledDecimal moves the decimal point by the unit's prefix and any exponent, and
 * lastDigitPowerOfTen keeps the resolution the meter printed. voltPower, ohmPower and
 * overloadDisplay all read prefixes from the one table, and an inf value gets an overload display
 * of its own.
 */
#include "meter/sigrok_output.h"

#include "meter/blanks.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace harnvik::meter {

namespace {

// One SI prefix as sigrok prints it and the power of ten it stands for; prefixes are matched as
// strings, since not all of them are one byte.
struct Prefix {
    std::string_view text;
    int powerOfTen;
};

// sigrok prints micro as the micro sign; the Greek letter and "u" are accepted as well.
constexpr std::array<Prefix, 10> prefixes{{
    {"p", -12},
    {"n", -9},
    {"\xC2\xB5", -6},
    {"\xCE\xBC", -6},
    {"u", -6},
    {"m", -3},
    {"k", 3},
    {"M", 6},
    {"G", 9},
    {"T", 12},
}};

// Far beyond any meter's range; it bounds the length of the text a value can produce.
constexpr int maxPowerOfTen = 24;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks at either end or in a row yield no empty words: "  3.6  V " gives "3.6" and "V".
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > start)
            result.push_back(text.substr(start, i - start));
    }
    return result;
}

// A leading sign is dropped first, so "-inf" counts; only these exact spellings do, and "Inf" does
// not.
bool isNotANumber(std::string_view value) {
    if (!value.empty() && (value.front() == '-' || value.front() == '+'))
        value.remove_prefix(1);
    return value == "inf" || value == "nan" || value == "infinity" || value == "INF" || value == "NAN";
}

// The power of ten of a unit that is the volt with an optional prefix; nullopt for other units.
std::optional<int> voltPower(std::string_view unit) {
    if (unit == "V")
        return 0;
    for (const Prefix& prefix : prefixes) {
        // Otherwise the unit must be exactly one prefix followed by "V": "mV" gives -3, while
        // "mVA" gives nullopt.
        if (unit.size() == prefix.text.size() + 1 && unit.starts_with(prefix.text) && unit.back() == 'V')
            return prefix.powerOfTen;
    }
    return std::nullopt;
}

// The power of ten of a unit that is the ohm, as sigrok prints it (U+2126) or as the Greek capital
// omega, with an optional prefix; nullopt for other units.
std::optional<int> ohmPower(std::string_view unit) {
    for (const std::string_view ohm : {std::string_view("\xE2\x84\xA6"), std::string_view("\xCE\xA9")}) {
        if (!unit.ends_with(ohm))
            continue;
        // Each ohm spelling is tried; what precedes it must be empty or exactly one prefix, so
        // "kΩ" gives 3 and an unknown prefix gives nullopt.
        const std::string_view prefixText = unit.substr(0, unit.size() - ohm.size());
        if (prefixText.empty())
            return 0;
        for (const Prefix& prefix : prefixes)
            if (prefixText == prefix.text)
                return prefix.powerOfTen;
    }
    return std::nullopt;
}

// Overload as a meter's display shows it: "OL", signed where the meter says which way, with the
// unit bare. The prefix sigrok prints beside inf comes from the last finite reading or from
// nowhere, and is left out: "inf µV DC" becomes "OL V DC".
std::string overloadDisplay(std::string_view value, const std::vector<std::string_view>& parts) {
    // Only a leading '-' gives "-OL", so "+inf" shows as "OL". Every later word is kept, in order.
    std::string text = value.front() == '-' ? "-OL" : "OL";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string_view word = parts[i];
        if (i == 1) {
            // Only the unit word loses a prefix, and only when something follows the prefix, so a
            // lone "m" stays.
            const auto* prefix = std::ranges::find_if(prefixes, [word](const Prefix& p) {
                return word.size() > p.text.size() && word.starts_with(p.text);
            });
            if (prefix != prefixes.end())
                word.remove_prefix(prefix->text.size());
        }
        text += ' ';
        text += word;
    }
    return text;
}

// Whether a plain decimal's magnitude lies beyond the largest reading of any meter. Its whole part
// has no leading zeros, and its fraction, when there is one, is not zero.
bool beyondLargestReading(std::string_view decimal) {
    if (!decimal.empty() && decimal.front() == '-')
        decimal.remove_prefix(1);
    // Relies on scaledDecimal's form: with no leading zeros a longer whole part is larger, equal
    // lengths compare correctly as text, and an equal whole part with any fraction left is beyond.
    const std::string_view whole = decimal.substr(0, decimal.find('.'));
    const std::string largest = std::to_string(harnvik::largestReadingUnits);
    if (whole.size() != largest.size())
        return whole.size() > largest.size();
    return whole > largest || (whole == largest && whole.size() < decimal.size());
}

} // namespace

std::optional<std::string> scaledDecimal(std::string_view value, int powerOfTen) {
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    std::string digits;
    int pointPosition = -1;
    std::size_t i = 0;
    // Everything up to the first 'e' or 'E' is the mantissa; a second '.', any other character, or
    // no digit at all ("." or "-") yields nullopt.
    for (; i < value.size() && value[i] != 'e' && value[i] != 'E'; ++i) {
        if (value[i] == '.' && pointPosition < 0)
            pointPosition = static_cast<int>(digits.size());
        else if (isDigit(value[i]))
            digits.push_back(value[i]);
        else
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    if (pointPosition < 0)
        pointPosition = static_cast<int>(digits.size());
    if (i < value.size()) { // an exponent
        std::string_view exponent = value.substr(i + 1);
        bool exponentNegative = false;
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponentNegative = exponent.front() == '-';
            exponent.remove_prefix(1);
        }
        // At most three exponent digits are read, so magnitude cannot overflow; the ±24 bound
        // below then refuses something like "1e999". That bound also keeps the zeros added below
        // to at most 25.
        if (exponent.empty() || exponent.size() > 3)
            return std::nullopt;
        int magnitude = 0;
        for (const char c : exponent) {
            if (!isDigit(c))
                return std::nullopt;
            magnitude = magnitude * 10 + (c - '0');
        }
        powerOfTen += exponentNegative ? -magnitude : magnitude;
    }
    if (powerOfTen < -maxPowerOfTen || powerOfTen > maxPowerOfTen)
        return std::nullopt;

    // Trace "1.5e2" at -3: digits "15", point after 1, shifted to 0, so one zero is prefixed
    // ("015", point after 1), giving whole "0" and fraction "15", and so "0.15".
    pointPosition += powerOfTen;
    if (pointPosition <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - pointPosition), '0');
        pointPosition = 1;
    } else if (static_cast<std::size_t>(pointPosition) > digits.size()) {
        digits.append(static_cast<std::size_t>(pointPosition) - digits.size(), '0');
    }
    std::string whole = digits.substr(0, static_cast<std::size_t>(pointPosition));
    std::string fraction = digits.substr(static_cast<std::size_t>(pointPosition));
    // Leading zeros go but the last whole digit stays, so "000" gives "0"; a fraction of only
    // zeros becomes empty, and then no point is printed.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    fraction.erase(fraction.find_last_not_of('0') + 1);

    std::string text = whole;
    if (!fraction.empty())
        text += '.' + fraction;
    if (negative && text != "0")
        text.insert(0, 1, '-');
    return text;
}

std::optional<int> lastDigitPowerOfTen(std::string_view value, int powerOfTen) {
    // Validating first makes the hand parsing below sound: any exponent is non-empty, at most
    // three digits and well formed.
    if (!scaledDecimal(value, powerOfTen))
        return std::nullopt;
    const std::size_t exponentAt = std::min(value.find_first_of("eE"), value.size());
    const std::string_view mantissa = value.substr(0, exponentAt);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    int exponent = 0;
    if (exponentAt < value.size()) {
        std::string_view digits = value.substr(exponentAt + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '-' || digits.front() == '+')
            digits.remove_prefix(1);
        for (const char c : digits)
            exponent = exponent * 10 + (c - '0');
        if (negative)
            exponent = -exponent;
    }
    // Each printed decimal lowers the power by one: "1.5e-3" at 0 gives 0 - 3 - 1 = -4.
    return powerOfTen + exponent - decimals;
}

std::optional<MeterLine> parseMeterLine(std::string_view line) {
    const std::size_t colon = line.find(": ");
    // A line that starts with ": " or lacks it is not a reading.
    if (colon == 0 || colon == std::string_view::npos)
        return std::nullopt;
    MeterLine reading;
    reading.channel = std::string(trimmed(line.substr(0, colon)));
    if (reading.channel.empty() || reading.channel.find(' ') != std::string::npos)
        return std::nullopt;
    const std::string_view rest = trimmed(line.substr(colon + 2));
    const std::vector<std::string_view> parts = words(rest);
    if (parts.empty())
        return std::nullopt;

    const std::string_view value = parts.front();
    reading.overload = isNotANumber(value);
    // inf and nan skip the decimal check; any other first word must be a decimal, or the line is
    // refused.
    if (!reading.overload && !scaledDecimal(value, 0))
        return std::nullopt;
    const std::optional<int> power = parts.size() > 1 ? voltPower(parts[1]) : std::nullopt;
    const std::optional<int> ohms = parts.size() > 1 ? ohmPower(parts[1]) : std::nullopt;
    reading.volts = power.has_value();
    // Flags are matched exactly from the third word on, and unknown words are ignored. AC wins
    // over DC in either order: "DC AC" gives AC.
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::string_view flag = parts[i];
        if (flag == "AC")
            reading.coupling = Coupling::AC;
        else if (flag == "DC" && reading.coupling == Coupling::None)
            reading.coupling = Coupling::DC;
        else if (flag == "DIODE")
            reading.diode = true;
        else if (flag == "REL")
            reading.relative = true;
        else if (flag == "HOLD")
            reading.hold = true;
        else if (flag == "MIN")
            reading.minimum = true;
        else if (flag == "MAX")
            reading.maximum = true;
        else if (flag == "AVG")
            reading.average = true;
        else if (flag == "RMS")
            reading.rms = true;
        else if (flag == "REF")
            reading.reference = true;
        else if (flag == "UNSTABLE")
            reading.unstable = true;
    }
    // Volts with DIODE and no AC are a diode test even without DC; volts need DC to be DC volts;
    // any ohm unit is a resistance whatever its flags. So "12.3 mV AC" gets no kind.
    if (reading.volts && reading.diode && reading.coupling != Coupling::AC)
        reading.kind = harnvik::ReadingKind::Diode;
    else if (reading.volts && reading.coupling == Coupling::DC)
        reading.kind = harnvik::ReadingKind::DcVolts;
    else if (ohms)
        reading.kind = harnvik::ReadingKind::Resistance;
    const std::optional<int> unitPower = power ? power : ohms;
    // Overload readings leave every text empty and lastDigitPowerOfTen at 0.
    if (unitPower && !reading.overload) {
        std::optional<std::string> inUnit = scaledDecimal(value, *unitPower);
        if (!inUnit)
            return std::nullopt;
        reading.beyondAnyMeter = beyondLargestReading(*inUnit);
        // voltsText copies the string before valueText takes it by move, so a DC or diode reading
        // fills both.
        if (reading.volts)
            reading.voltsText = *inUnit;
        if (reading.kind)
            reading.valueText = std::move(*inUnit);
        // scaledDecimal has just succeeded with the same arguments, so the fallback never applies;
        // "0.512 V" gives -3.
        reading.lastDigitPowerOfTen = lastDigitPowerOfTen(value, *unitPower).value_or(0);
    }
    // Only inf gets a display of its own: "nan" has no 'i' and, like any finite reading, shows as
    // it was printed.
    reading.display = reading.overload && value.find_first_of("iI") != std::string_view::npos // inf, not nan
                          ? overloadDisplay(value, parts)
                          : std::string(rest);
    return reading;
}

} // namespace harnvik::meter
