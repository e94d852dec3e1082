/*
 * Tests the probe-mark finder first, then the pin pictures it is applied to. A table of pictures,
 * each the mark drawn on board green and then altered, shows that findProbeMark accepts the mark
 * alone. Each pin picture at each scale must then hold the mark and no other pure red, inside the
 * shown area and at the same 1x centre as at 1x. No other picture may hold pure red. The marks of
 * a component's pins must stand apart, in the package's own layout, and must be the only place
 * where that component's pictures differ.
 */
#include "asset_files.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace harnvik::assets {
namespace {

// This is exactly the colour that pureRedPixels matches.
constexpr QRgb red = qRgb(255, 0, 0);

// The background is not pure red, so the mark's pixels alone are red.
constexpr QRgb boardGreen = qRgb(28, 104, 52);

// A board-green picture with a correct mark centred on (20, 20) in 1x pixels.
QImage markedPicture(int scale) {
    QImage image(40 * scale, 40 * scale, QImage::Format_RGB32);
    image.fill(boardGreen);
    // These are the finder's row widths, written out again. They sum to 109 pixels.
    constexpr std::array<int, 11> rows{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7};
    // Rows 15 to 25 are each centred on x 20, so the top row of 7 spans x 17 to 23. Each 1x pixel
    // becomes a block of scale by scale pixels.
    for (int row = 0; row < 11; ++row)
        for (int x = 20 - rows[row] / 2; x <= 20 + rows[row] / 2; ++x)
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel(x * scale + dx, (15 + row) * scale + dy, red);
    return image;
}

struct MarkCase {
    const char* name;
    int scale;
    void (*change)(QImage&);
    // `change` is applied to the picture after the mark is drawn.
    std::optional<QPoint> centre; // in 1x pixels; nothing when the finder must reject the picture
};

constexpr QPoint drawnCentre(20, 20);

// Draws the picture again, shifted by `by` pixels.
void shift(QImage& image, QPoint by) {
    // The picture is copied before drawing it onto itself. The fill leaves the uncovered strip
    // board green.
    const QImage drawn = image.copy();
    image.fill(boardGreen);
    QPainter(&image).drawImage(by, drawn);
}

// A red disc in `box` on a blank board, drawn with anti-aliasing as a painter would.
void drawSmoothDisc(QImage& image, const QRectF& box) {
    image.fill(boardGreen);
    QPainter painter(&image);
    // Anti-aliased edges are blends, not pure red, so the red rows come out narrower or fewer than
    // the mark's.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(red));
    painter.drawEllipse(box);
}

// The finder itself must reject what is not the mark, or the tests of the pictures prove nothing.
const std::array<MarkCase, 13> markCases{{
    {"the mark as drawn", 1, [](QImage&) {}, drawnCentre},
    {"one pixel of the middle row a step darker", 1,
     [](QImage& image) { image.setPixel(20, 20, qRgb(254, 0, 0)); }, std::nullopt},
    {"a stray red pixel far away", 1, [](QImage& image) { image.setPixel(2, 2, red); }, std::nullopt},
    {"a twelfth row", 1, [](QImage& image) { image.setPixel(20, 26, red); }, std::nullopt},
    {"the top row moved right by one", 1,
     [](QImage& image) {
         // The top row now spans 18 to 24. Its width is right, but it is off the others' column,
         // so the finder must reject it.
         image.setPixel(17, 15, boardGreen);
         image.setPixel(24, 15, red);
     },
     std::nullopt},
    {"a square instead of a disc", 1,
     [](QImage& image) {
         // Every row is 11 wide, so the top row fails its expected width of 7.
         for (int y = 15; y <= 25; ++y)
             for (int x = 15; x <= 25; ++x)
                 image.setPixel(x, y, red);
     },
     std::nullopt},
    {"an anti-aliased disc", 1, [](QImage& image) { drawSmoothDisc(image, QRectF(14.5, 14.5, 11, 11)); },
     std::nullopt},
    {"the doubled mark as drawn", 2, [](QImage&) {}, drawnCentre},
    {"the doubled mark a 1x pixel to the right", 2,
     [](QImage& image) {
         // Two pixels at 2x make one 1x pixel, so the centre moves to (21, 20).
         shift(image, {2, 0});
     },
     drawnCentre + QPoint(1, 0)},
    {"the doubled mark off the 1x pixels' grid", 2,
     [](QImage& image) {
         // One pixel at 2x puts the top on an odd row, which is off the 1x grid.
         shift(image, {1, 1});
     },
     std::nullopt},
    {"the 1x mark on a 2x picture", 2,
     [](QImage& image) {
         image.fill(boardGreen);
         // The mark spans 11 rows where 22 are expected at 2x.
         QPainter(&image).drawImage(0, 0, markedPicture(1));
     },
     std::nullopt},
    {"the doubled mark with a pixel of one square missing", 2,
     [](QImage& image) { image.setPixel(41, 41, boardGreen); }, std::nullopt},
    {"a disc 22 pixels across drawn smooth", 2,
     [](QImage& image) { drawSmoothDisc(image, QRectF(30, 30, 22, 22)); }, std::nullopt},
}};

// Each case is drawn at its own scale, changed, and compared with the expected centre. The
// finder's problem is printed on a mismatch.
TEST(ProbeMarkFinder, AcceptsTheMarkAndNothingElse) {
    for (const MarkCase& markCase : markCases) {
        QImage image = markedPicture(markCase.scale);
        markCase.change(image);
        const ProbeMark mark = findProbeMark(image, markCase.scale);
        EXPECT_EQ(mark.centre, markCase.centre) << markCase.name << ": " << mark.problem;
    }
}

// Reads each pin's 1x picture. A pin whose picture has no valid mark is left out, so the size
// checks against pointsOf(group) catch it.
std::map<int, QPoint> markCentres(const PointGroup& group) {
    std::map<int, QPoint> centres;
    for (const MeasurementPoint& point : pointsOf(group)) {
        const ProbeMark mark = findProbeMark(QImage(assetPath(pinPicturePath(point))));
        if (mark.centre)
            centres[point.pin] = *mark.centre;
    }
    return centres;
}

// A pin picture as a test parameter, printed by its field name and scale.
struct PinPicture {
    const MeasurementPoint* point;
    int scale;
};
void PrintTo(const PinPicture& picture, std::ostream* out) {
    *out << picture.point->field() << " at " << picture.scale << "x";
}

class EachPinPicture : public testing::TestWithParam<PinPicture> {};

TEST_P(EachPinPicture, HoldsTheProbeMarkAndNoOtherPureRed) {
    const auto [point, scale] = GetParam();
    const QImage image(assetPath(pinPicturePath(*point, scale)));
    ASSERT_FALSE(image.isNull());
    const ProbeMark mark = findProbeMark(image, scale);
    ASSERT_TRUE(mark.centre) << mark.problem;
    // A whole mark at 1x is 109 pixels, and scale squared times that at 2x, which is 436. Any
    // extra pure red fails the test.
    EXPECT_EQ(pureRedPixels(image).size(), std::size_t{109} * scale * scale);
    // The whole mark within what the window shows of the picture.
    const PictureSize shown = pictures::pinPictureSize;
    // The mark's 11 by 11 box, five pixels either side of its centre in 1x pixels, must lie within
    // pinPictureSize from the origin.
    EXPECT_TRUE(QRect(0, 0, shown.width, shown.height)
                    .contains(QRect(mark.centre->x() - 5, mark.centre->y() - 5, 11, 11)))
        << "centre " << mark.centre->x() << "," << mark.centre->y();
    // Switching between screens must not move the mark on the part.
    const ProbeMark atOne = findProbeMark(QImage(assetPath(pinPicturePath(*point))));
    EXPECT_EQ(mark.centre, atOne.centre) << atOne.problem;
}

std::vector<PinPicture> allPinPictures() {
    std::vector<PinPicture> all;
    for (const int scale : pictureScales)
        for (const MeasurementPoint& point : measurementPoints)
            all.push_back({&point, scale});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Assets, EachPinPicture, testing::ValuesIn(allPinPictures()),
                         [](const testing::TestParamInfo<PinPicture>& info) {
                             // Names are the field and the scale, such as the field followed by
                             // "_at2x".
                             return std::string(info.param.point->field()) + "_at" +
                                    std::to_string(info.param.scale) + "x";
                         });

TEST(ProbeMarks, NoPictureButThePinPicturesHoldPureRed) {
    // Lists every picture except the pin pictures: the icons and both board views at each scale.
    std::vector<QString> paths{QStringLiteral("icon.png")};
    for (const int size : pictures::largerIconSizes)
        paths.push_back(QStringLiteral("icons/harnvik-%1.png").arg(size));
    for (const int scale : pictureScales)
        for (const BoardView view : {BoardView::ComponentSide, BoardView::UndersideIC503})
            paths.push_back(boardViewPath(view, scale));
    for (const QString& path : paths) {
        const QImage image(assetPath(path));
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(pureRedPixels(image).size(), 0U) << path.toStdString();
    }
}

TEST(ProbeMarks, EachPinOfAComponentIsMarkedInItsOwnPlace) {
    for (const PointGroup& group : pointGroups) {
        const std::map<int, QPoint> centres = markCentres(group);
        // Counting distinct centres shows that no two pins of a group share a mark's place and
        // that each pin has a mark.
        std::set<std::pair<int, int>> places;
        for (const auto& [pin, centre] : centres)
            places.emplace(centre.x(), centre.y());
        EXPECT_EQ(places.size(), pointsOf(group).size()) << group.designator;
    }
}

// How a package's pins stand, as a technician looking at the part from above expects them.
enum class Arrangement {
    EightPinChip, // 1 to 4 down the left side, 5 to 8 up the right side
    Dip18,        // lying along the picture: 1 to 9 along the bottom, 10 to 18 back along the top
    Sot23,        // 1 and 2 along the bottom, 3 at the top between them
    Regulator,    // legs side by side, 1 (IN) on the left, 3 (OUT) on the right
};

struct ComponentArrangement {
    Component component;
    Arrangement arrangement;
};

// There is one entry for each component, and componentCount fixes the array's length.
constexpr std::array<ComponentArrangement, componentCount> arrangements{{
    {Component::IC503, Arrangement::EightPinChip},
    {Component::IC521, Arrangement::EightPinChip},
    {Component::IC506, Arrangement::EightPinChip},
    {Component::IC507, Arrangement::EightPinChip},
    {Component::IC502, Arrangement::Dip18},
    {Component::Q304, Arrangement::Sot23},
    {Component::IC303, Arrangement::Regulator},
    {Component::IC302, Arrangement::Regulator},
}};

// Equal but for the rounding of a pin's position to a whole pixel.
bool near(int a, int b) {
    // One pixel of tolerance allows for rounding.
    return std::abs(a - b) <= 1;
}

// `at` is a copy, so operator[] on a missing pin inserts (0, 0) there and not in the caller's map.
// The caller asserts the count first.
void expectArrangement(Arrangement arrangement, std::map<int, QPoint> at) {
    switch (arrangement) {
    case Arrangement::EightPinChip:
        for (int pin = 1; pin <= 4; ++pin) {
            // For pin 2 the facing pin is 7, which must share pin 2's y and pin 8's x.
            const int facing = 9 - pin; // 8 faces 1, 7 faces 2, ...
            EXPECT_TRUE(near(at[pin].x(), at[1].x())) << "pin " << pin << " on the left side";
            EXPECT_TRUE(near(at[facing].x(), at[8].x())) << "pin " << facing << " on the right side";
            EXPECT_TRUE(near(at[facing].y(), at[pin].y())) << "pin " << facing << " faces pin " << pin;
            if (pin > 1) {
                // y grows downward in a picture, so a larger y is lower.
                EXPECT_GT(at[pin].y(), at[pin - 1].y()) << "pin " << pin << " below pin " << pin - 1;
            }
        }
        EXPECT_LT(at[1].x(), at[8].x());
        break;
    case Arrangement::Dip18: {
        // Nine columns from pin 1 to pin 9; pin 18 stands over pin 1, pin 12 over pin 7.
        const double pitch = (at[9].x() - at[1].x()) / 8.0;
        // The marks are 11 pixels wide, so centres 11 or fewer pixels apart would make
        // neighbouring marks meet.
        EXPECT_GT(pitch, 11.0) << "the probe marks of neighbouring pins would touch";
        const auto inColumn = [&](int pin, int column) {
            // A pin is in a column when it is within one pixel of pin 1's x plus that many
            // pitches.
            return std::abs(at[pin].x() - (at[1].x() + column * pitch)) <= 1.0;
        };
        for (const auto& [pin, column] : std::map<int, int>{{2, 1}, {3, 2}, {9, 8}}) {
            EXPECT_TRUE(near(at[pin].y(), at[1].y())) << "pin " << pin << " in the bottom row";
            EXPECT_TRUE(inColumn(pin, column)) << "pin " << pin << " in column " << column;
        }
        for (const auto& [pin, column] : std::map<int, int>{{12, 6}, {18, 0}}) {
            // A smaller y stands higher, so the top row has a smaller y than pin 1.
            EXPECT_LT(at[pin].y(), at[1].y()) << "pin " << pin << " in the top row";
            EXPECT_TRUE(inColumn(pin, column)) << "pin " << pin << " in column " << column;
        }
        EXPECT_TRUE(near(at[12].y(), at[18].y()));
        break;
    }
    case Arrangement::Sot23:
        EXPECT_TRUE(near(at[1].y(), at[2].y()));
        // Pin 3 stands above pins 1 and 2, and between them in x.
        EXPECT_LT(at[3].y(), at[1].y());
        EXPECT_LT(at[1].x(), at[3].x());
        EXPECT_LT(at[3].x(), at[2].x());
        break;
    case Arrangement::Regulator:
        EXPECT_TRUE(near(at[1].y(), at[3].y()));
        EXPECT_LT(at[1].x(), at[3].x());
        break;
    }
}

TEST(ProbeMarks, StandWhereThePackageHasThePin) {
    for (const ComponentArrangement& entry : arrangements) {
        const PointGroup& group = groupOf(entry.component);
        SCOPED_TRACE(std::string(group.designator));
        const std::map<int, QPoint> centres = markCentres(group);
        ASSERT_EQ(centres.size(), pointsOf(group).size());
        expectArrangement(entry.arrangement, centres);
    }
}

// The technician moves from pin to pin on the same close-up: only the mark may move.
TEST(ProbeMarks, PicturesOfOneComponentDifferOnlyWhereTheMarksAre) {
    for (const int scale : pictureScales) {
        for (const PointGroup& group : pointGroups) {
            const std::span<const MeasurementPoint> points = pointsOf(group);
            // The first pin's picture is the reference that every other pin's picture of the group
            // is compared with.
            const QImage first = QImage(assetPath(pinPicturePath(points.front(), scale)))
                                     .convertToFormat(QImage::Format_RGB32);
            const std::optional<QPoint> firstMark = findProbeMark(first, scale).centre;
            ASSERT_TRUE(firstMark) << group.designator;
            for (const MeasurementPoint& point : points.subspan(1)) {
                const QImage other =
                    QImage(assetPath(pinPicturePath(point, scale))).convertToFormat(QImage::Format_RGB32);
                const std::optional<QPoint> otherMark = findProbeMark(other, scale).centre;
                ASSERT_TRUE(otherMark) << point.field();
                // The sizes must match before the pixel loop reads both pictures at the same
                // coordinates.
                ASSERT_EQ(other.size(), first.size()) << point.field();
                const auto underMark = [&](QPoint pixel) {
                    const auto within = [&](QPoint centre) {
                        // A pixel is divided by the scale into 1x pixels. It lies under a mark
                        // when it is within 5 of that mark's centre both ways, the mark's 11 by 11
                        // box.
                        return std::abs(pixel.x() / scale - centre.x()) <= 5 &&
                               std::abs(pixel.y() / scale - centre.y()) <= 5;
                    };
                    return within(*firstMark) || within(*otherMark);
                };
                // Only differences outside both marks count, and there must be none.
                int differences = 0;
                for (int y = 0; y < first.height(); ++y)
                    for (int x = 0; x < first.width(); ++x)
                        if (first.pixel(x, y) != other.pixel(x, y) && !underMark(QPoint(x, y)))
                            ++differences;
                EXPECT_EQ(differences, 0) << point.field() << " differs from " << points.front().field()
                                          << " away from the marks at " << scale << "x";
            }
        }
    }
}

} // namespace
} // namespace harnvik::assets
