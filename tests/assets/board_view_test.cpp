/*
 * Checks the board-view pictures. At each scale, the inside of each group's highlight box must be
 * at least a quarter near-black part body. The commonest colour of each face must be clearly
 * green, and the two faces' colours must be far enough apart to tell them apart.
 */
#include "asset_files.h"
#include "window/layout.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace harnvik::assets {
namespace {

// The moulded bodies of the parts are near black; mask, traces, pads and silkscreen are lighter.
bool isPartBody(QRgb pixel) {
    // A pixel counts as part body when all three channels are below 64.
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 64;
}

QRgb commonestColour(const QImage& image) {
    // Alpha is dropped before counting. On a tie, max_element keeps the first colour in map order,
    // which is the lowest RGB value.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xffffffU];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The window outlines a box with a red frame drawn over its edge: the part must show inside it.
TEST(BoardViews, EachMeasuredPartFillsTheInsideOfItsHighlightBox) {
    for (const int scale : pictureScales) {
        for (const PointGroup& group : pointGroups) {
            const QImage image =
                QImage(assetPath(boardViewPath(group.boxView, scale))).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(image.isNull());
            const layout::PixelRect box = layout::toPixels(layout::boxOf(group.component).rect);
            // The box is shrunk by 3 pixels on every side, clear of the red frame, and then
            // scaled. At 2x, a 40 by 30 box at (100, 50) gives an inside at (206, 106) that is 68
            // by 48.
            const QRect inside(QPoint(box.left + 3, box.top + 3) * scale,
                               QSize(box.width - 6, box.height - 6) * scale);
            // ASSERT_TRUE ends the whole test at the first box that falls outside its picture, so
            // the later groups and scales are not checked.
            ASSERT_TRUE(image.rect().contains(inside)) << group.designator;
            int body = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    body += isPartBody(image.pixel(x, y)) ? 1 : 0;
            // This is the share of the inside's pixels that are body. It must be at least 0.25.
            const double share = static_cast<double>(body) / (inside.width() * inside.height());
            EXPECT_GE(share, 0.25) << group.designator << ": too little of a part inside its box at " << scale
                                   << "x";
        }
    }
}

TEST(BoardViews, TheTwoFacesHaveMasksOfDifferentGreens) {
    const QRgb componentSide = commonestColour(QImage(assetPath(boardViewPath(BoardView::ComponentSide))));
    const QRgb underside = commonestColour(QImage(assetPath(boardViewPath(BoardView::UndersideIC503))));
    for (const QRgb mask : {componentSide, underside})
        EXPECT_GT(qGreen(mask), qRed(mask) + 40) << "a board is green, not grey";
    // The distance between the two mask colours is the sum of the channel differences, and it must
    // reach 30.
    const int difference = std::abs(qRed(componentSide) - qRed(underside)) +
                           std::abs(qGreen(componentSide) - qGreen(underside)) +
                           std::abs(qBlue(componentSide) - qBlue(underside));
    EXPECT_GE(difference, 30) << "the faces must not be mistaken for each other";
}

} // namespace
} // namespace harnvik::assets
