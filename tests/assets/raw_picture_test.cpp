/*
 * Checks the round trip between rawPicture and imageFromRawPicture: each input format comes back
 * in the format it is stored in, with equal pixels. Aligned input is read in place, and misaligned
 * input is copied into aligned memory. Truncated, padded or altered headers and fields yield a
 * null image. readPicture gives a null image for a resource path that does not exist, whichever
 * extension it has.
 */
#include "window/raw_picture.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace harnvik {
namespace {

// Fills every pixel with a colour derived from its position, so any shifted or swapped pixel fails
// a comparison; for example (2, 1) gives red 80, green 70, blue 90, alpha 215.
QImage pattern(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 40 % 256, y * 70 % 256, (x + y) * 30 % 256, 255 - x * 20));
    return image;
}

TEST(RawPicture, HoldsThePixelsOfEveryKindOfPicture) {
    struct Case {
        std::string name;
        QImage image;
        QImage::Format stored;
    };
    const std::vector<Case> cases{
        {"opaque", pattern(5, 3, QImage::Format_RGB32), QImage::Format_RGB32},
        {"24-bit, as the PNGs are", pattern(7, 2, QImage::Format_RGB888), QImage::Format_RGB32},
        {"with alpha", pattern(3, 4, QImage::Format_ARGB32), QImage::Format_ARGB32_Premultiplied},
        {"one pixel", pattern(1, 1, QImage::Format_RGB32), QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray raw = rawPicture(c.image);
        const QImage read = imageFromRawPicture(raw);
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.format(), c.stored);
        // The expected image is the input converted to the stored format, so the comparison holds
        // only if the pixels survive that conversion unchanged.
        EXPECT_EQ(read, c.image.convertToFormat(c.stored));
    }
}

TEST(RawPicture, SharesAlignedBytesAndCopiesOthers) {
    const QImage image = pattern(6, 5, QImage::Format_RGB32);
    const QByteArray raw = rawPicture(image);
    // The in-place check below needs an aligned buffer; otherwise the reader's copying path would
    // run instead.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(raw.constData()) % 4, 0U);

    const QImage shared = imageFromRawPicture(raw);
    EXPECT_EQ(shared, image);
    // The pixels are the last bytes of the raw form.
    EXPECT_EQ(shared.constBits(),
              reinterpret_cast<const uchar*>(raw.constData()) + (raw.size() - image.sizeInBytes()));

    // Moves the same bytes one place along, so the view taken below starts one byte past the
    // buffer's start and, with that start aligned, off the 4-byte boundary.
    QByteArray offByOne(raw.size() + 1, '\0');
    std::memcpy(offByOne.data() + 1, raw.constData(), static_cast<std::size_t>(raw.size()));
    const QImage copied = imageFromRawPicture(QByteArrayView(offByOne).sliced(1));
    EXPECT_EQ(copied, image);
    // Aligned bits here show that the misaligned input was copied rather than used in place.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copied.constBits()) % 4, 0U);
}

TEST(RawPicture, RefusesWhatIsNotAWholeRawPicture) {
    const QByteArray good = rawPicture(pattern(4, 3, QImage::Format_RGB32));
    // Overwrites one 4-byte header word at the given offset with a host-order value, leaving every
    // other byte as written.
    const auto withWord = [&good](int at, std::uint32_t value) {
        QByteArray changed = good;
        std::memcpy(changed.data() + at, &value, sizeof value);
        return changed;
    };
    constexpr int byteOrderAt = 8, widthAt = 12, heightAt = 16, formatAt = 20;
    struct Case {
        std::string name;
        QByteArray raw;
    };
    const std::vector<Case> cases{
        {"nothing", QByteArray()},
        {"half a header", good.left(12)},
        {"the header alone", good.left(24)},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + good.mid(8)},
        {"one byte short", good.chopped(1)},
        {"one byte over", good + '\0'},
        {"the other byte order", withWord(byteOrderAt, 0x04030201)},
        {"no width", withWord(widthAt, 0)},
        {"no height", withWord(heightAt, 0)},
        {"wider than any picture", withWord(widthAt, 1U << 20)},
        {"taller than any picture", withWord(heightAt, 0x40000001)},
        {"24-bit pixels", withWord(formatAt, QImage::Format_RGB888)},
        {"no such format", withWord(formatAt, 0xffffffff)},
    };
    // Each case must give a null image; streaming the name identifies which case failed.
    for (const Case& c : cases)
        EXPECT_TRUE(imageFromRawPicture(c.raw).isNull()) << c.name;
}

TEST(RawPicture, ReadsNoPictureFromAMissingResource) {
    EXPECT_TRUE(readPicture(QStringLiteral(":/no/such/picture.pixels")).isNull());
    EXPECT_TRUE(readPicture(QStringLiteral(":/no/such/picture.png")).isNull());
}

} // namespace
} // namespace harnvik
