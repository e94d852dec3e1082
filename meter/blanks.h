#pragma once

#include <string_view>

namespace harnvik::meter {

// Blanks between the words of sigrok-cli's lines; a carriage return left by a CRLF counts too.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace harnvik::meter
