#include "guide/reading_check.h"

namespace harnvik {

namespace {

// Far above any bound, far below the int64 limit: larger readings compare as this plus a fraction.
constexpr std::int64_t saturatedThousandths = 1'000'000'000'000'000;

bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}
bool isDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

std::string volts(std::int64_t millivolts) {
    std::string text = std::to_string(millivolts / 1000);
    if (const std::int64_t fraction = millivolts % 1000; fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text + " V";
}

} // namespace

std::string rangeInWords(const RangeRule& rule) {
    if (rule.kind == RangeRule::Kind::Below)
        return "below " + volts(rule.highMillivolts);
    return "between " + volts(rule.lowMillivolts) + " and " + volts(rule.highMillivolts);
}

std::string_view verdictInWords(ReadingStatus status) {
    switch (status) {
    case ReadingStatus::InRange:
        return "in range";
    case ReadingStatus::OutOfRange:
        return "out of range";
    case ReadingStatus::Blank:
        break;
    }
    return {};
}

std::optional<Reading> parseReading(std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t end = text.size();
    const auto skipBlanks = [&] {
        while (i < end && isBlank(text[i]))
            ++i;
    };

    skipBlanks();
    Reading reading;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        reading.negative = text[i] == u'-';
        ++i;
    }

    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool saturated = false;
    bool seenSeparator = false;
    std::size_t digitCount = 0;
    for (; i < end; ++i) {
        const char16_t unit = text[i];
        if (unit == u'.' || unit == u',') {
            if (seenSeparator)
                return std::nullopt;
            seenSeparator = true;
            continue;
        }
        if (!isDigit(unit))
            break;
        ++digitCount;
        const int digit = unit - u'0';
        if (!seenSeparator) {
            whole = whole * 10 + digit;
            if (whole * 1000 >= saturatedThousandths) {
                saturated = true;
                whole = saturatedThousandths / 1000;
            }
        } else if (fractionDigits < 3) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (digit != 0) {
            reading.beyondThousandths = true;
        }
    }
    if (digitCount == 0)
        return std::nullopt;

    skipBlanks();
    if (i < end && (text[i] == u'V' || text[i] == u'v')) {
        ++i;
        skipBlanks();
    }
    if (i != end)
        return std::nullopt;

    for (; fractionDigits < 3; ++fractionDigits)
        fraction *= 10;
    reading.thousandths = whole * 1000 + fraction;
    if (saturated) {
        reading.thousandths = saturatedThousandths;
        reading.beyondThousandths = true;
    }
    if (reading.thousandths == 0 && !reading.beyondThousandths)
        reading.negative = false; // -0 is 0
    return reading;
}

std::strong_ordering compareWithBound(const Reading& reading, std::int64_t boundMillivolts) {
    // Compare the magnitude with the bound taken to the reading's side of zero, then restore the sign.
    const std::int64_t bound = reading.negative ? -boundMillivolts : boundMillivolts;
    std::strong_ordering magnitudeOrder = reading.thousandths <=> bound;
    if (std::is_eq(magnitudeOrder) && reading.beyondThousandths)
        magnitudeOrder = std::strong_ordering::greater;
    if (!reading.negative || std::is_eq(magnitudeOrder))
        return magnitudeOrder;
    return std::is_lt(magnitudeOrder) ? std::strong_ordering::greater : std::strong_ordering::less;
}

ReadingStatus checkReading(const RangeRule& rule, std::u16string_view text) {
    if (text.empty())
        return ReadingStatus::Blank;
    const std::optional<Reading> reading = parseReading(text);
    if (!reading)
        return ReadingStatus::OutOfRange;
    const bool aboveLow =
        rule.kind == RangeRule::Kind::Below || std::is_gt(compareWithBound(*reading, rule.lowMillivolts));
    const bool belowHigh = std::is_lt(compareWithBound(*reading, rule.highMillivolts));
    return aboveLow && belowHigh ? ReadingStatus::InRange : ReadingStatus::OutOfRange;
}

} // namespace harnvik
