#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harnvik {

// UTF-8 of a text kept in UTF-16 (a field's reading, a known-good board's name); a lone surrogate
// becomes U+FFFD, so that the bytes are always valid UTF-8.
std::string utf8Of(std::u16string_view text);

// The text of valid UTF-8; nothing for anything else (overlong forms, surrogates, cut sequences).
std::optional<std::u16string> decodeUtf8(std::string_view bytes);

} // namespace harnvik
