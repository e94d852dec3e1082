/*
 * Places a window beside the guide window within the screen's area. It tries the four sides in a
 * fixed order, and it takes a side only when the room there and the other dimension, clipped to
 * the screen, both reach `smallest`. Along the other axis the frame lines up with the guide
 * through levelWith. When no side fits, it falls back to a frame of the smallest size in one of
 * the screen's corners, chosen as the corner that overlaps the guide least.
 */
#include "table/placement.h"

#include <algorithm>
#include <array>

namespace harnvik::table {

namespace {

constexpr int gapToGuide = 8;

// Along the other axis the window starts level with the guide, moved only as far as the screen needs.
int levelWith(int guideStart, int screenStart, int screenLength, int length) {
    // Clamps the guide's start so that the window ends within the screen. std::max keeps the upper
    // bound no lower than the lower bound when the window is longer than the screen. For a screen
    // from 0 that is 1080 long, a window of 600 and a guide top of 700, the result is clamp(700,
    // 0, 480), which is 480.
    return std::clamp(guideStart, screenStart, std::max(screenStart, screenStart + screenLength - length));
}

qint64 areaOf(const QRect& rect) {
    // An empty intersection counts as zero, and qint64 keeps width times height from overflowing
    // int.
    return rect.isEmpty() ? 0 : qint64{rect.width()} * rect.height();
}

} // namespace

QRect placeBeside(const QRect& guide, const QRect& screen, const QSize& preferred, const QSize& smallest) {
    // The preferred size is first clipped to the screen, so no side can give a frame larger than
    // the screen.
    const int height = std::min(preferred.height(), screen.height());
    const int width = std::min(preferred.width(), screen.width());
    const int y = levelWith(guide.top(), screen.top(), screen.height(), height);
    const int x = levelWith(guide.left(), screen.left(), screen.width(), width);

    // QRect::right() is the last pixel inside the rectangle. With a screen right of 1919 and a
    // guide right of 999, the room is 1919 - 999 - 8 = 912, and the frame starts at 1008 and may
    // reach 1919.
    const int roomRight = screen.right() - guide.right() - gapToGuide;
    if (roomRight >= smallest.width() && height >= smallest.height()) {
        const int w = std::min(width, roomRight);
        return {guide.right() + 1 + gapToGuide, y, w, height};
    }
    const int roomLeft = guide.left() - gapToGuide - screen.left();
    if (roomLeft >= smallest.width() && height >= smallest.height()) {
        const int w = std::min(width, roomLeft);
        // The frame's last column is guide.left() - 9, which leaves the 8-pixel gap before the
        // guide, the same gap as on the right.
        return {guide.left() - gapToGuide - w, y, w, height};
    }
    const int roomBelow = screen.bottom() - guide.bottom() - gapToGuide;
    if (roomBelow >= smallest.height() && width >= smallest.width())
        return {x, guide.bottom() + 1 + gapToGuide, width, std::min(height, roomBelow)};
    const int roomAbove = guide.top() - gapToGuide - screen.top();
    if (roomAbove >= smallest.height() && width >= smallest.width()) {
        const int h = std::min(height, roomAbove);
        return {x, guide.top() - gapToGuide - h, width, h};
    }

    // The smallest size is clipped to the screen so that every corner frame lies on it.
    const QSize size = smallest.boundedTo(screen.size());
    const std::array<QRect, 4> corners{
        QRect(QPoint(screen.right() - size.width() + 1, screen.top()), size),
        QRect(QPoint(screen.right() - size.width() + 1, screen.bottom() - size.height() + 1), size),
        QRect(screen.topLeft(), size),
        QRect(QPoint(screen.left(), screen.bottom() - size.height() + 1), size),
    };
    // min_element keeps the first of equal overlaps, so ties go to top-right, then bottom-right,
    // top-left and bottom-left.
    return *std::min_element(corners.begin(), corners.end(), [&guide](const QRect& a, const QRect& b) {
        return areaOf(a.intersected(guide)) < areaOf(b.intersected(guide));
    });
}

} // namespace harnvik::table
