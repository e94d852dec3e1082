#include "guide/utf8.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace harnvik {
namespace {

// A text kept in UTF-16 and its UTF-8: every broken surrogate is one U+FFFD, so that what a report
// or the known-good words write is always valid UTF-8 and reads back.
struct EncodedCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const EncodedCase& c, std::ostream* os) {
    *os << c.name;
}

const std::array encodedCases{
    EncodedCase{"ASCII with a NUL", std::u16string(u"3.6\0V", 5), std::string("3.6\0V", 5)},
    EncodedCase{"two and three bytes", u"\u00E8\u2126", "\xC3\xA8\xE2\x84\xA6"},
    EncodedCase{"a byte order mark first", u"\uFEFF1",
                "\xEF\xBB\xBF"
                "1"},
    EncodedCase{"an astral pair", u"\U0001F50B", "\xF0\x9F\x94\x8B"},
    EncodedCase{"a lone lead surrogate", u"a\xD800", "a\xEF\xBF\xBD"},
    EncodedCase{"a lone trail surrogate", u"\xDC00z", "\xEF\xBF\xBDz"},
    EncodedCase{"a pair reversed", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    EncodedCase{"a lead before a character",
                u"\xD83D"
                "a",
                "\xEF\xBF\xBD"
                "a"},
};
static_assert(encodedCases.size() == 8);

class Utf8Encoded : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(Utf8Encoded, IsValidAndReadsBack) {
    const EncodedCase& c = GetParam();
    EXPECT_EQ(utf8Of(c.text), c.bytes);
    const std::optional<std::u16string> decoded = decodeUtf8(c.bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(utf8Of(*decoded), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Encoded, ::testing::ValuesIn(encodedCases), testing::CaseName());

// What no writer writes is refused, never guessed at.
TEST(Utf8Decoded, RefusesWhatIsNotUtf8) {
    for (const std::string_view bytes : {"\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                         "\xF4\x90\x80\x80", "\xE2\x84", "\x80", "\xC3("})
        EXPECT_FALSE(decodeUtf8(bytes).has_value()) << ::testing::PrintToString(std::string(bytes));
}

} // namespace
} // namespace harnvik
