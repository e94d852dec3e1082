// Arbitrary bytes as a typed diode, resistance or DC reading: the parser must agree with a plain
// reference reading of the same grammar that shifts digit strings instead of counting millionths, and
// a value said in words must read back as itself (a resistance cut to the digits its prefix shows).
#include "guide/kind_reading.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using harnvik::KindValue;
using harnvik::ReadingKind;

std::u16string trimmedText(std::u16string s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.erase(s.begin());
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.pop_back();
    return s;
}

std::u16string lowered(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The power of ten of the unit after the number, or nullopt.
std::optional<int> referenceUnit(ReadingKind kind, std::u16string unit) {
    unit = trimmedText(unit);
    if (kind != ReadingKind::Resistance) {
        if (unit.empty() || unit == u"V" || unit == u"v")
            return 0;
        if (unit == u"mV" || unit == u"mv")
            return -3;
        return std::nullopt;
    }
    for (const auto& [prefix, power] :
         std::array<std::pair<std::u16string, int>, 4>{{{u"", 0}, {u"m", -3}, {u"k", 3}, {u"M", 6}}}) {
        if (unit.substr(0, prefix.size()) != prefix)
            continue;
        const std::u16string rest = unit.substr(prefix.size());
        if (rest.empty() || rest == u"\u2126" || rest == u"\u03A9" || lowered(rest) == u"ohm" ||
            lowered(rest) == u"ohms")
            return power;
    }
    return std::nullopt;
}

std::optional<KindValue> referenceParse(ReadingKind kind, std::u16string text) {
    text = trimmedText(text);
    if (kind != ReadingKind::DcVolts && lowered(text) == u"ol")
        return KindValue{.open = true};
    bool negative = false;
    if (kind == ReadingKind::DcVolts && !text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.erase(text.begin());
    }
    std::string digits;
    std::size_t point = std::string::npos;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if ((text[at] == u'.' || text[at] == u',') && point == std::string::npos)
            point = digits.size();
        else if (text[at] >= u'0' && text[at] <= u'9')
            digits += static_cast<char>(text[at]);
        else if (text[at] == u'.' || text[at] == u',')
            return std::nullopt;
        else
            break;
    }
    if (digits.empty())
        return std::nullopt;
    const std::optional<int> power = referenceUnit(kind, text.substr(at));
    if (!power)
        return std::nullopt;
    if (point == std::string::npos)
        point = digits.size();
    // The digits down to the millionth, and whether any beyond it is not zero.
    const std::size_t millionthAt = point + static_cast<std::size_t>(6 + *power);
    std::string micros = digits.substr(0, std::min(millionthAt, digits.size()));
    if (micros.size() < millionthAt)
        micros.append(millionthAt - micros.size(), '0');
    const bool beyond =
        digits.size() > millionthAt && digits.find_first_not_of('0', millionthAt) != std::string::npos;
    micros.erase(0, std::min(micros.find_first_not_of('0'), micros.size()));
    std::int64_t halfMicros = 0;
    if (micros.size() > 19 || (micros.size() >= 19 && micros > "1000000000000000000"))
        halfMicros = 2'000'000'000'000'000'001;
    else
        halfMicros = 2 * (micros.empty() ? 0 : std::stoll(micros)) + (beyond ? 1 : 0);
    if (kind != ReadingKind::DcVolts && halfMicros > harnvik::largestReadingUnits * 2'000'000)
        return std::nullopt; // beyond any meter
    return KindValue{.open = false, .halfMicros = negative ? -halfMicros : halfMicros};
}

std::u16string utf16(const std::string& utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0xE2 && i + 2 < utf8.size()) { // "Ω", the only character beyond ASCII in the words
            text += u'\u2126';
            i += 2;
        } else {
            text += static_cast<char16_t>(byte);
        }
    }
    return text;
}

void check(const std::u16string& text) {
    for (const ReadingKind kind : {ReadingKind::DcVolts, ReadingKind::Diode, ReadingKind::Resistance}) {
        const std::optional<KindValue> value = harnvik::parseKindReading(kind, text);
        if (value != referenceParse(kind, text))
            std::abort();
        if (!value || value->open)
            continue;
        const std::optional<KindValue> again =
            harnvik::parseKindReading(kind, utf16(harnvik::valueInWords(kind, *value)));
        if (!again)
            std::abort();
        const std::int64_t cut = value->halfMicros - again->halfMicros;
        if (kind != ReadingKind::Resistance ? cut != (value->halfMicros % 2) : cut < 0 || cut >= 2'000'000)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each byte as one unit, as typed ASCII and Latin-1 arrive ...
    check(std::u16string(data, data + size));
    // ... and the bytes as 16-bit units, which reach Ω, every other character and lone surrogates.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    check(units);
    return 0;
}
