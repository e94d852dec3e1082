#include "history/reference_key.h"

#include <gtest/gtest.h>

namespace harnvik {
namespace {

struct KeyCase {
    const char16_t* typed;
    const char16_t* key;
};

TEST(ReferenceKey, oneBoardHowEverItsReferenceIsTyped) {
    const KeyCase cases[] = {
        {u"SN4711", u"sn4711"},
        {u" sn-4711", u"sn4711"},
        {u"SN 47.11", u"sn4711"},
        {u"sn\u20134711", u"sn4711"}, // an en dash, as a word processor makes it
        {u"\tSN4711\r\n", u"sn4711"}, // a scanner's tab and line end
        {u"sn\u00A04711", u"sn4711"}, // a no-break space
        {u"SN\u200B4711", u"sn4711"}, // a zero-width space
        {u"\u00C4B-7", u"\u00E4b7"},
        {u"\u039A\u0391-1", u"\u03BA\u03B11"},
        {u"", u""},
        {u" - . ", u""},
        {u"AB/12_3", u"ab/12_3"}, // other punctuation is part of the reference
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(referenceKey(QString::fromUtf16(c.typed)), QString::fromUtf16(c.key))
            << QString::fromUtf16(c.typed).toStdString();
}

} // namespace
} // namespace harnvik
