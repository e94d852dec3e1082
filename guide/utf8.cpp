/*
 * Converts text between UTF-16 and UTF-8. utf8Of turns each surrogate pair into one code point and
 * writes 1 to 4 bytes for it. decodeUtf8 checks each sequence's lead byte, its continuation bytes
 * and its range, and gives up on the first bad one. It writes a code point above U+FFFF back as a
 * surrogate pair.
 */
#include "guide/utf8.h"

#include <array>

namespace harnvik {

namespace {

bool isLeadSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isTrailSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Examples: U+20AC is below 0x10000 and takes three bytes, E2 82 AC. U+1F600 takes four.
void appendUtf8(std::string& bytes, char32_t c) {
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string utf8Of(std::u16string_view text) {
    std::string bytes;
    // Reserves one byte per UTF-16 unit, a lower bound, since each unit gives at least one byte.
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A lead surrogate counts only when a trail follows it. For D83D DE00: 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (isLeadSurrogate(unit) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
            appendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            // A lead with no trail, or a trail on its own, becomes U+FFFD.
            appendUtf8(bytes, isLeadSurrogate(unit) || isTrailSurrogate(unit) ? 0xFFFD : unit);
        }
    }
    return bytes;
}

std::optional<std::u16string> decodeUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Length 0 covers a stray continuation byte (0x80–0xBF) and any lead from 0xF8 up.
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > bytes.size())
            return std::nullopt;
        char32_t c = length == 1   ? lead
                     : length == 2 ? (lead & 0x1F)
                     : length == 3 ? (lead & 0x0F)
                                   : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            // Each following byte must have the form 10xxxxxx. Otherwise the sequence is cut short
            // by the next character.
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // The smallest code point each length may carry. Index 0 is never read, since length 0 has
        // already returned. Example: C0 80 decodes to 0, below 0x80, so it is rejected as
        // overlong.
        constexpr std::array<char32_t, 5> smallestOfLength{0, 0, 0x80, 0x800, 0x10000};
        // Also rejects leads F5–F7, whose values lie above 0x10FFFF, and surrogates encoded as
        // three bytes.
        if (c < smallestOfLength[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return text;
}

} // namespace harnvik
