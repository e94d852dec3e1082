// Built only with the picture generator (HARNVIK_BUILD_TOOLS): drawing the pictures again must give
// the committed files pixel for pixel, or they are stale or the drawing depends on chance. Pixels,
// not bytes: another zlib or libpng may pack the same picture differently.

#include "asset_files.h"
#include "tests/support/beside_test_binary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace harnvik::assets {
namespace {

#ifdef HARNVIK_PICTURE_GENERATOR

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage pixels(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The same picture, or the same text for the SVG drawing of the icon.
bool same(const QString& committed, const QString& drawn) {
    if (!drawn.endsWith(QStringLiteral(".png")))
        return contents(committed) == contents(drawn);
    const QImage committedPixels = pixels(committed);
    return !committedPixels.isNull() && committedPixels == pixels(drawn);
}

TEST(PictureGenerator, DrawsTheCommittedPicturesPixelForPixel) {
    const QTemporaryDir drawn;
    ASSERT_TRUE(drawn.isValid());
    QProcess generator;
    generator.start(besideTestBinary(HARNVIK_PICTURE_GENERATOR), {drawn.path()});
    ASSERT_TRUE(generator.waitForFinished(120'000)) << "the generator did not finish";
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    std::set<std::string> drawnFiles;
    QDirIterator files(drawn.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(drawn.path()).relativeFilePath(files.next());
        drawnFiles.insert(relative.toStdString());
        EXPECT_TRUE(QFile::exists(assetPath(relative))) << relative.toStdString() << " is not in assets/";
        EXPECT_TRUE(same(assetPath(relative), drawn.filePath(relative)))
            << relative.toStdString() << " differs from what the generator draws: run the pictures target";
    }
    for (const ExpectedPicture& picture : expectedPictures())
        EXPECT_TRUE(drawnFiles.contains(picture.relativePath.toStdString()))
            << picture.relativePath.toStdString() << " is not drawn";
}

#endif

} // namespace
} // namespace harnvik::assets
