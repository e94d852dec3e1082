// Arbitrary bytes as a field's text, against every rule of the table: the check must give a verdict,
// leave the text as it was, and agree with a plain reference reading of the same grammar that
// compares decimals as digit strings instead of as thousandths, and reads millivolts by moving the
// decimal point.
#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using harnvik::RangeRule;
using harnvik::ReadingStatus;

struct Decimal {
    bool negative = false;
    std::string whole;    // no leading zeros
    std::string fraction; // no trailing zeros
};

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string trimmed(std::u16string s) {
    while (!s.empty() && isBlank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
    return s;
}

std::optional<Decimal> referenceParse(std::u16string s) {
    s = trimmed(s);
    bool millivolts = false;
    if (!s.empty() && (s.back() == u'V' || s.back() == u'v')) {
        s.pop_back();
        millivolts = !s.empty() && s.back() == u'm';
        if (millivolts)
            s.pop_back();
        s = trimmed(s);
    }
    Decimal d;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        d.negative = s.front() == u'-';
        s.erase(s.begin());
    }
    std::string digits[2];
    int part = 0;
    bool anyDigit = false;
    for (char16_t c : s) {
        if ((c == u'.' || c == u',') && part == 0) {
            part = 1;
        } else if (c >= u'0' && c <= u'9') {
            digits[part] += static_cast<char>(c);
            anyDigit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (millivolts) {
        // The point moves three places left: the last three whole digits become the first of the fraction.
        const std::string padded = std::string(3, '0') + digits[0];
        digits[1] = padded.substr(padded.size() - 3) + digits[1];
        digits[0] = padded.substr(0, padded.size() - 3);
    }
    d.whole = digits[0].substr(std::min(digits[0].find_first_not_of('0'), digits[0].size()));
    d.fraction = digits[1].substr(0, digits[1].find_last_not_of('0') + 1);
    if (d.whole.empty() && d.fraction.empty())
        d.negative = false;
    return d;
}

Decimal boundDecimal(std::int64_t millivolts) {
    std::string fraction = std::to_string(1000 + millivolts % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    const std::string whole = millivolts / 1000 == 0 ? "" : std::to_string(millivolts / 1000);
    return {false, whole, fraction};
}

int compareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole); c != 0)
        return c < 0 ? -1 : 1;
    const int c = a.fraction.compare(b.fraction);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The table's bounds are never negative, so a negative reading lies below every one.
int compare(const Decimal& reading, const Decimal& bound) {
    return reading.negative ? -1 : compareMagnitude(reading, bound);
}

ReadingStatus referenceCheck(const RangeRule& rule, const std::u16string& text) {
    if (text.empty())
        return ReadingStatus::Blank;
    const std::optional<Decimal> reading = referenceParse(text);
    if (!reading)
        return ReadingStatus::OutOfRange;
    const bool aboveLow =
        rule.kind == RangeRule::Kind::Below || compare(*reading, boundDecimal(rule.lowMillivolts)) > 0;
    const bool belowHigh = compare(*reading, boundDecimal(rule.highMillivolts)) < 0;
    return aboveLow && belowHigh ? ReadingStatus::InRange : ReadingStatus::OutOfRange;
}

void checkAgainstEveryRule(const std::u16string& text) {
    const std::u16string before = text;
    for (const harnvik::MeasurementPoint& point : harnvik::measurementPoints) {
        const ReadingStatus status = harnvik::checkReading(point.rule, text);
        if (status != ReadingStatus::Blank && status != ReadingStatus::InRange &&
            status != ReadingStatus::OutOfRange)
            std::abort();
        if (status != referenceCheck(point.rule, text))
            std::abort();
    }
    if (text != before)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each byte as one unit, as typed ASCII and Latin-1 arrive ...
    checkAgainstEveryRule(std::u16string(data, data + size));
    // ... and the bytes as 16-bit units, which reach every other character and lone surrogates.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    checkAgainstEveryRule(units);
    return 0;
}
