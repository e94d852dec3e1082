#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace harnvik {

// The longest text the program holds of each kind, counted as Qt counts a text's length (UTF-16 code
// units, an astral character two). Every way in holds to them (typing, pasting, a capture, a report
// opened, a board restored), every writer writes within them and every reader takes whatever a
// writer can write, so that nothing written is refused on the way back.
enum class HeldText { Reading, Reference, Note, MeterName };

struct TextLimit {
    HeldText text;
    std::string_view inWords; // "reading": "the reading of IC503_7 is longer than 32767 characters"
    std::size_t longest;
};

inline constexpr std::array<TextLimit, 4> textLimits{{
    {HeldText::Reading, "reading", 32767}, // QLineEdit's own default maxLength
    {HeldText::Reference, "reference", 200},
    {HeldText::Note, "note", 500},              // one line, a pin's or the board's
    {HeldText::MeterName, "meter's name", 200}, // sigrok-cli's model names are a few dozen characters
}};
static_assert(textLimits.size() == 4);

constexpr const TextLimit& limitOf(HeldText text) {
    for (const TextLimit& limit : textLimits)
        if (limit.text == text)
            return limit;
    return textLimits.front();
}

constexpr std::size_t longestReading = limitOf(HeldText::Reading).longest;
constexpr std::size_t longestReference = limitOf(HeldText::Reference).longest;
constexpr std::size_t longestNote = limitOf(HeldText::Note).longest;
constexpr std::size_t longestMeterName = limitOf(HeldText::MeterName).longest;

// The bytes of the longest start of valid UTF-8 that fits into `units` UTF-16 code units, cut
// between characters.
constexpr std::size_t utf8PrefixWithin(std::string_view utf8, std::size_t units) {
    std::size_t bytes = 0;
    std::size_t used = 0;
    while (bytes < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[bytes]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::size_t needed = length == 4 ? 2 : 1;
        if (used + needed > units || bytes + length > utf8.size())
            break;
        used += needed;
        bytes += length;
    }
    return bytes;
}

} // namespace harnvik
