/*
 * Parses typed voltages exactly, without floating point, into whole thousandths of a volt plus a
 * flag for any non-zero digit beyond them. It then checks them against a pin's exclusive bounds.
 * parseReading feeds withinRule through compareWithBound. checkReading and verdictOf are the two
 * ways in: verdictOf keeps "not a reading" apart, and statusOf folds it into out of range for the
 * colour. The words for rules and verdicts are composed here too.
 */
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

    // The whole part stops growing far above any bound; which bound depends on the unit, which
    // comes last, so both the volts' and the millivolts' view of the fraction are kept.
    std::int64_t whole = 0;
    bool wholeBeyondCap = false;
    std::int64_t firstThreeDigits = 0;
    int fractionDigits = 0;
    bool nonZeroAfterThree = false;
    bool nonZeroFraction = false;
    bool seenSeparator = false;
    std::size_t digitCount = 0;
    for (; i < end; ++i) {
        const char16_t unit = text[i];
        // A comma is a decimal point too, and a second separator refuses the text, so "1.2.3" and
        // "1,000.5" are not readings.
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
            // Once whole is past a tenth of the cap, further digits are dropped and only marked,
            // so whole * 10 + 9 never overflows.
            if (whole > saturatedThousandths / 10)
                wholeBeyondCap = true;
            else
                whole = whole * 10 + digit;
            continue;
        }
        nonZeroFraction = nonZeroFraction || digit != 0;
        // Only the first three fraction digits are kept as a number; later ones matter only for
        // whether any is non-zero, so a long fraction cannot overflow.
        if (fractionDigits < 3) {
            firstThreeDigits = firstThreeDigits * 10 + digit;
            ++fractionDigits;
        } else if (digit != 0) {
            nonZeroAfterThree = true;
        }
    }
    // A text with no digit, such as "." or a bare sign, is not a reading.
    if (digitCount == 0)
        return std::nullopt;

    skipBlanks();
    bool millivolts = false;
    // "mV" needs both characters: a lone "m" is left unread, and the end check below refuses the
    // text.
    if (i + 1 < end && text[i] == u'm' && (text[i + 1] == u'V' || text[i + 1] == u'v')) {
        millivolts = true;
        i += 2;
        skipBlanks();
    } else if (i < end && (text[i] == u'V' || text[i] == u'v')) {
        ++i;
        skipBlanks();
    }
    if (i != end)
        return std::nullopt;

    if (millivolts) {
        // A thousandth of a volt is a millivolt: the whole part is the thousandths, any fraction beyond.
        reading.thousandths = whole;
        reading.beyondThousandths = nonZeroFraction;
        wholeBeyondCap = wholeBeyondCap || whole >= saturatedThousandths;
    } else {
        // Pads the fraction to thousandths: "2.8" leaves 8 after one digit, which becomes 800, so
        // the reading is 2800.
        for (; fractionDigits < 3; ++fractionDigits)
            firstThreeDigits *= 10;
        // Whole volts are capped at a thousandth of the cap, so whole * 1000 cannot pass it.
        wholeBeyondCap = wholeBeyondCap || whole >= saturatedThousandths / 1000;
        if (!wholeBeyondCap)
            reading.thousandths = whole * 1000 + firstThreeDigits;
        reading.beyondThousandths = nonZeroAfterThree;
    }
    // A value past the cap becomes the cap with a non-zero tail: it is greater than any bound yet
    // still compares.
    if (wholeBeyondCap) {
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
    // Digits beyond the thousandths make an equal magnitude strictly greater: 4.3001 V lies above
    // a 4.3 V bound.
    if (std::is_eq(magnitudeOrder) && reading.beyondThousandths)
        magnitudeOrder = std::strong_ordering::greater;
    if (!reading.negative || std::is_eq(magnitudeOrder))
        return magnitudeOrder;
    // For example, -0.2 V against 300: 200 is compared with -300 and is greater, and the negative
    // sign turns that into less.
    return std::is_lt(magnitudeOrder) ? std::strong_ordering::greater : std::strong_ordering::less;
}

namespace {

// Both bounds are exclusive, so exactly 2.8 V fails "between 2.8 and 4.3". Below skips the low
// test.
bool withinRule(const RangeRule& rule, const Reading& reading) {
    const bool aboveLow =
        rule.kind == RangeRule::Kind::Below || std::is_gt(compareWithBound(reading, rule.lowMillivolts));
    return aboveLow && std::is_lt(compareWithBound(reading, rule.highMillivolts));
}

} // namespace

ReadingStatus checkReading(const RangeRule& rule, std::u16string_view text) {
    // Only the empty text is Blank. A text of blanks alone has no digits and so is out of range.
    if (text.empty())
        return ReadingStatus::Blank;
    const std::optional<Reading> reading = parseReading(text);
    return reading && withinRule(rule, *reading) ? ReadingStatus::InRange : ReadingStatus::OutOfRange;
}

std::string_view verdictInWords(Verdict verdict) {
    switch (verdict) {
    case Verdict::InRange:
        return "in range";
    case Verdict::OutOfRange:
        return "out of range";
    case Verdict::NotAReading:
        return "not a reading";
    case Verdict::NotMeasured:
        break;
    }
    return "not measured";
}

Verdict verdictOf(const MeasurementPoint& point, std::u16string_view text) {
    // As in checkReading, only the empty text is not measured; blanks alone are not a reading.
    if (text.empty())
        return Verdict::NotMeasured;
    const std::optional<Reading> reading = parseReading(text); // parsed once: the tick's path
    if (!reading)
        return Verdict::NotAReading;
    return withinRule(point.rule, *reading) ? Verdict::InRange : Verdict::OutOfRange;
}

ReadingStatus statusOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::NotMeasured:
        return ReadingStatus::Blank;
    case Verdict::InRange:
        return ReadingStatus::InRange;
    case Verdict::OutOfRange:
    case Verdict::NotAReading:
        break;
    }
    return ReadingStatus::OutOfRange;
}

} // namespace harnvik
