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

constexpr QRgb red = qRgb(255, 0, 0);

// A board-green picture with a correct mark centred on (20, 20).
QImage markedPicture() {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(28, 104, 52));
    constexpr std::array<int, 11> rows{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7};
    for (int row = 0; row < 11; ++row)
        for (int x = 20 - rows[row] / 2; x <= 20 + rows[row] / 2; ++x)
            image.setPixel(x, 15 + row, red);
    return image;
}

struct MarkCase {
    const char* name;
    void (*change)(QImage&);
    bool accepted;
};

// The finder itself must reject what is not the mark, or the tests of the pictures prove nothing.
const std::array<MarkCase, 7> markCases{{
    {"the mark as drawn", [](QImage&) {}, true},
    {"one pixel of the middle row a step darker",
     [](QImage& image) { image.setPixel(20, 20, qRgb(254, 0, 0)); }, false},
    {"a stray red pixel far away", [](QImage& image) { image.setPixel(2, 2, red); }, false},
    {"a twelfth row", [](QImage& image) { image.setPixel(20, 26, red); }, false},
    {"the top row moved right by one",
     [](QImage& image) {
         image.setPixel(17, 15, qRgb(28, 104, 52));
         image.setPixel(24, 15, red);
     },
     false},
    {"a square instead of a disc",
     [](QImage& image) {
         for (int y = 15; y <= 25; ++y)
             for (int x = 15; x <= 25; ++x)
                 image.setPixel(x, y, red);
     },
     false},
    {"an anti-aliased disc",
     [](QImage& image) {
         image.fill(QColor(28, 104, 52));
         QPainter painter(&image);
         painter.setRenderHint(QPainter::Antialiasing);
         painter.setPen(Qt::NoPen);
         painter.setBrush(QColor(red));
         painter.drawEllipse(QRectF(14.5, 14.5, 11, 11));
     },
     false},
}};

TEST(ProbeMarkFinder, AcceptsTheMarkAndNothingElse) {
    for (const MarkCase& markCase : markCases) {
        QImage image = markedPicture();
        markCase.change(image);
        const ProbeMark mark = findProbeMark(image);
        EXPECT_EQ(mark.centre.has_value(), markCase.accepted) << markCase.name << ": " << mark.problem;
        if (markCase.accepted && mark.centre) {
            EXPECT_EQ(*mark.centre, QPoint(20, 20));
        }
    }
}

std::map<int, QPoint> markCentres(const PointGroup& group) {
    std::map<int, QPoint> centres;
    for (const MeasurementPoint& point : pointsOf(group)) {
        const ProbeMark mark = findProbeMark(QImage(assetPath(pinPicturePath(point))));
        if (mark.centre)
            centres[point.pin] = *mark.centre;
    }
    return centres;
}

// A point as a test parameter, printed by its field name.
struct Point {
    const MeasurementPoint* point;
};
void PrintTo(const Point& point, std::ostream* out) {
    *out << point.point->field();
}

class EachPinPicture : public testing::TestWithParam<Point> {};

TEST_P(EachPinPicture, HoldsTheProbeMarkAndNoOtherPureRed) {
    const QImage image(assetPath(pinPicturePath(*GetParam().point)));
    ASSERT_FALSE(image.isNull());
    const ProbeMark mark = findProbeMark(image);
    ASSERT_TRUE(mark.centre) << mark.problem;
    // The whole mark within what the window shows of the picture.
    const QRect shown(0, 0, pinPictureWidth, pinPictureHeight);
    EXPECT_TRUE(shown.contains(QRect(mark.centre->x() - 5, mark.centre->y() - 5, 11, 11)))
        << "centre " << mark.centre->x() << "," << mark.centre->y();
}

std::vector<Point> allPoints() {
    std::vector<Point> points;
    points.reserve(measurementPoints.size());
    for (const MeasurementPoint& point : measurementPoints)
        points.push_back({&point});
    return points;
}

INSTANTIATE_TEST_SUITE_P(Assets, EachPinPicture, testing::ValuesIn(allPoints()),
                         [](const testing::TestParamInfo<Point>& info) {
                             return std::string(info.param.point->field());
                         });

TEST(ProbeMarks, NoPictureButThePinPicturesHoldPureRed) {
    for (const char* path :
         {"board-component-side.png", "board-underside.png", "icon.png", "icons/harnvik-48.png",
          "icons/harnvik-64.png", "icons/harnvik-128.png", "icons/harnvik-256.png"}) {
        const QImage image(assetPath(QString::fromLatin1(path)));
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(pureRedPixels(image).size(), 0U) << path;
    }
}

TEST(ProbeMarks, EachPinOfAComponentIsMarkedInItsOwnPlace) {
    for (const PointGroup& group : pointGroups) {
        const std::map<int, QPoint> centres = markCentres(group);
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
    return std::abs(a - b) <= 1;
}

void expectArrangement(Arrangement arrangement, std::map<int, QPoint> at) {
    switch (arrangement) {
    case Arrangement::EightPinChip:
        for (int pin = 1; pin <= 4; ++pin) {
            const int facing = 9 - pin; // 8 faces 1, 7 faces 2, ...
            EXPECT_TRUE(near(at[pin].x(), at[1].x())) << "pin " << pin << " on the left side";
            EXPECT_TRUE(near(at[facing].x(), at[8].x())) << "pin " << facing << " on the right side";
            EXPECT_TRUE(near(at[facing].y(), at[pin].y())) << "pin " << facing << " faces pin " << pin;
            if (pin > 1) {
                EXPECT_GT(at[pin].y(), at[pin - 1].y()) << "pin " << pin << " below pin " << pin - 1;
            }
        }
        EXPECT_LT(at[1].x(), at[8].x());
        break;
    case Arrangement::Dip18: {
        // Nine columns from pin 1 to pin 9; pin 18 stands over pin 1, pin 12 over pin 7.
        const double pitch = (at[9].x() - at[1].x()) / 8.0;
        EXPECT_GT(pitch, 11.0) << "the probe marks of neighbouring pins would touch";
        const auto inColumn = [&](int pin, int column) {
            return std::abs(at[pin].x() - (at[1].x() + column * pitch)) <= 1.0;
        };
        for (const auto& [pin, column] : std::map<int, int>{{2, 1}, {3, 2}, {9, 8}}) {
            EXPECT_TRUE(near(at[pin].y(), at[1].y())) << "pin " << pin << " in the bottom row";
            EXPECT_TRUE(inColumn(pin, column)) << "pin " << pin << " in column " << column;
        }
        for (const auto& [pin, column] : std::map<int, int>{{12, 6}, {18, 0}}) {
            EXPECT_LT(at[pin].y(), at[1].y()) << "pin " << pin << " in the top row";
            EXPECT_TRUE(inColumn(pin, column)) << "pin " << pin << " in column " << column;
        }
        EXPECT_TRUE(near(at[12].y(), at[18].y()));
        break;
    }
    case Arrangement::Sot23:
        EXPECT_TRUE(near(at[1].y(), at[2].y()));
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
    for (const PointGroup& group : pointGroups) {
        const std::span<const MeasurementPoint> points = pointsOf(group);
        const QImage first =
            QImage(assetPath(pinPicturePath(points.front()))).convertToFormat(QImage::Format_RGB32);
        const std::optional<QPoint> firstMark = findProbeMark(first).centre;
        ASSERT_TRUE(firstMark) << group.designator;
        for (const MeasurementPoint& point : points.subspan(1)) {
            const QImage other =
                QImage(assetPath(pinPicturePath(point))).convertToFormat(QImage::Format_RGB32);
            const std::optional<QPoint> otherMark = findProbeMark(other).centre;
            ASSERT_TRUE(otherMark) << point.field();
            ASSERT_EQ(other.size(), first.size()) << point.field();
            const auto underMark = [&](QPoint pixel) {
                const auto within = [&](QPoint centre) {
                    return std::abs(pixel.x() - centre.x()) <= 5 && std::abs(pixel.y() - centre.y()) <= 5;
                };
                return within(*firstMark) || within(*otherMark);
            };
            int differences = 0;
            for (int y = 0; y < first.height(); ++y)
                for (int x = 0; x < first.width(); ++x)
                    if (first.pixel(x, y) != other.pixel(x, y) && !underMark(QPoint(x, y)))
                        ++differences;
            EXPECT_EQ(differences, 0)
                << point.field() << " differs from " << points.front().field() << " away from the marks";
        }
    }
}

} // namespace
} // namespace harnvik::assets
