/*
 * Checks that the assets directory holds exactly the PNG pictures that expectedPictures lists,
 * along with the SVG icon. It also checks that each listed picture has an 8-bit RGB header of its
 * expected size and decodes to that size.
 */
#include "asset_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace harnvik::assets {

// PrintTo lies in the parameter type's namespace, so GoogleTest finds it by argument-dependent
// lookup and prints a parameter by its path and size.
void PrintTo(const ExpectedPicture& picture, std::ostream* out) {
    *out << picture.relativePath.toStdString() << " " << picture.width << "x" << picture.height;
}

namespace {

TEST(PictureFiles, AssetsHoldExactlyThePicturesTheWindowShows) {
    std::set<std::string> expected, found;
    for (const ExpectedPicture& picture : expectedPictures())
        expected.insert(picture.relativePath.toStdString());
    // assetPath with an empty relative path gives the assets directory itself.
    const QDir assets(assetPath({}));
    // Only *.png files are gathered, so the SVG icon is checked on its own below.
    QDirIterator files(assets.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.insert(assets.relativeFilePath(files.next()).toStdString());
    EXPECT_EQ(found, expected) << "a picture is missing, or one is left over that nothing shows";
    EXPECT_TRUE(QFile::exists(assetPath(QStringLiteral("icons/harnvik.svg"))));
}

class EachPicture : public testing::TestWithParam<ExpectedPicture> {};

TEST_P(EachPicture, IsA24BitPngOfItsSize) {
    const ExpectedPicture& expected = GetParam();
    const QString path = assetPath(expected.relativePath);
    const std::optional<PngHeader> header = readPngHeader(path);
    ASSERT_TRUE(header) << path.toStdString() << " is missing or no PNG";
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(expected.width));
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(expected.height));
    EXPECT_EQ(header->bitDepth, 8);
    // Colour type 2 with a bit depth of 8 means truecolour without an alpha channel.
    EXPECT_EQ(header->colourType, 2) << "8 bits each of red, green and blue, without alpha";
    const QImage image(path);
    // The header alone does not prove the image data is whole, so the file is decoded as well.
    EXPECT_EQ(image.size(), QSize(expected.width, expected.height)) << "the file does not decode";
}

std::string testName(const testing::TestParamInfo<ExpectedPicture>& info) {
    std::string name = info.param.relativePath.chopped(4).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The parameters come from expectedPictures when the suite is registered, one test for each
// expected picture.
INSTANTIATE_TEST_SUITE_P(Assets, EachPicture, testing::ValuesIn(expectedPictures()), testName);

} // namespace
} // namespace harnvik::assets
