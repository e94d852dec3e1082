/*
 * Converts between an instant in milliseconds since 1970 UTC and ISO 8601 text with a fixed-width
 * date, milliseconds and a UTC offset, both ways. isoTimeText shifts the instant by the offset,
 * splits it into days and milliseconds of the day, and turns the days into a calendar date.
 * instantOfIsoTime reads the same layout at fixed positions, checks each field and turns the date
 * back into days. Both accept only instants that isTimeOfAReading accepts, so what one writes the
 * other reads back.
 */
#include "report/report_time.h"

#include <algorithm>

namespace harnvik::report {

namespace {

constexpr std::int64_t msPerMinute = 60'000;
constexpr std::int64_t minutesPerDay = std::int64_t{24} * 60;
constexpr std::int64_t msPerDay = minutesPerDay * msPerMinute;

// Rounds toward minus infinity where `/` truncates toward zero: floorDivision(-1, 400) is 0 - 1 =
// -1, so years before 0 and instants before midnight land in the right era and day.
constexpr std::int64_t floorDivision(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Years are counted from March, so a leap day is the last day of its year and January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDivision(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // Days since 1 March of the shifted year: March gives (0 + 2) / 5 = 0 and April gives (153 +
    // 2) / 5 = 31.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years of 146097 days, and the subtraction makes 1970-01-01 day 0, as the
    // assertion below checks.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
    bool operator==(const CivilDate&) const = default;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floorDivision(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // 0 is March and 11 is February, the inverse of the month formula in daysFromCivil.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
static_assert(civilFromDays(daysFromCivil(2026, 12, 14)) == CivilDate{2026, 12, 14});
static_assert(daysFromCivil(1970, 1, 1) == 0);

// The times a reading can have: after the epoch (0 is no time at all) and a day short of the year
// 9999, so that any offset keeps a local year of four digits.
constexpr std::int64_t latestTimeMs = (daysFromCivil(9999, 1, 1) - 1) * msPerDay;
constexpr bool isTimeOfAReading(std::int64_t atMs) {
    return atMs > 0 && atMs < latestTimeMs;
}

std::string digits(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') +
           text;
}

// The number of `count` decimal digits at `at`, or nothing.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // A text too short gives nothing, so the fixed-position reads never go past its end.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (const char c : text.substr(at, count)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The offset that ends a time, in minutes east: "Z", or "+01:00" and "-09:30" within a day; nothing
// for anything else.
std::optional<int> offsetMinutesOf(std::string_view offset) {
    if (offset == "Z")
        return 0;
    // Reading before the size check is fine because digitsAt refuses positions beyond the text;
    // "-09:30" gives -(9 * 60 + 30) = -570.
    const std::optional<int> hours = digitsAt(offset, 1, 2);
    const std::optional<int> minutes = digitsAt(offset, 4, 2);
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':' || !hours ||
        !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    return (offset[0] == '-' ? -1 : 1) * (*hours * 60 + *minutes);
}

} // namespace

std::string isoTimeText(std::int64_t atMs, int utcOffsetSeconds) {
    // Seconds of an offset are dropped toward zero: 3660 seconds is 61 minutes.
    const std::int64_t offsetMinutes = utcOffsetSeconds / 60;
    if (!isTimeOfAReading(atMs) || offsetMinutes <= -minutesPerDay || offsetMinutes >= minutesPerDay)
        return {};
    const std::int64_t localMs = atMs + offsetMinutes * msPerMinute;
    // The local time can be before 1970: an instant of 1 ms at -01:00 is -3,599,999 ms, day -1
    // with 82,800,001 ms, so 1969-12-31T23:00:00.001-01:00.
    const std::int64_t days = floorDivision(localMs, msPerDay);
    const std::int64_t msOfDay = localMs - days * msPerDay;
    const CivilDate date = civilFromDays(days);
    const std::int64_t offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Appended piece by piece: "-" + a string is what MinGW's gcc 12 wrongly warns of.
    std::string offsetText(1, offsetMinutes == 0 ? 'Z' : offsetMinutes < 0 ? '-' : '+');
    if (offsetMinutes != 0)
        offsetText += digits(offset / 60, 2) + ':' + digits(offset % 60, 2);
    return digits(date.year, 4) + '-' + digits(date.month, 2) + '-' + digits(date.day, 2) + 'T' +
           digits(msOfDay / 3'600'000, 2) + ':' + digits(msOfDay / msPerMinute % 60, 2) + ':' +
           digits(msOfDay / 1000 % 60, 2) + '.' + digits(msOfDay % 1000, 3) + offsetText;
}

std::optional<std::int64_t> instantOfIsoTime(std::string_view text) {
    // 2026-12-14T10:42:07[.120](Z|+01:00)
    const std::optional<int> year = digitsAt(text, 0, 4);
    const std::optional<int> month = digitsAt(text, 5, 2);
    const std::optional<int> day = digitsAt(text, 8, 2);
    const std::optional<int> hour = digitsAt(text, 11, 2);
    const std::optional<int> minute = digitsAt(text, 14, 2);
    const std::optional<int> second = digitsAt(text, 17, 2);
    // Once all six numbers are read the text is at least 19 characters long, so the separators
    // tested here all exist.
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    int milliseconds = 0;
    // Exactly three digits of fraction: a fourth digit is left for the offset, which then refuses
    // it.
    if (at < text.size() && text[at] == '.') {
        const std::optional<int> fraction = digitsAt(text, at + 1, 3);
        if (!fraction)
            return std::nullopt;
        milliseconds = *fraction;
        at += 4;
    }
    const std::optional<int> offsetMinutes = offsetMinutesOf(text.substr(at));
    const std::int64_t days = daysFromCivil(*year, *month, *day);
    // The round trip refuses days a month does not have: 2026-02-30 comes back as 2026-03-02.
    if (!offsetMinutes || *month < 1 || *month > 12 ||
        civilFromDays(days) != CivilDate{*year, *month, *day} || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    // The offset is taken off to reach UTC: 10:42 at +01:00 is 09:42 UTC.
    const std::int64_t atMs = days * msPerDay + (*hour * 60 + *minute - *offsetMinutes) * msPerMinute +
                              std::int64_t{*second} * 1000 + milliseconds;
    // The same range as the writer's, so 0 and years the writer cannot print are refused.
    if (!isTimeOfAReading(atMs))
        return std::nullopt;
    return atMs;
}

} // namespace harnvik::report
