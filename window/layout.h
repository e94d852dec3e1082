#pragma once

// The window's layout as plain data, in twips (1440 to the inch, 15 to a pixel at 96 dots per inch).
// No Qt here: the picture generator places the parts on the board pictures from the same boxes.

#include "guide/measurement_table.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace harnvik::layout {

struct TwipRect {
    int left, top, width, height;
};

struct PixelRect {
    int left, top, width, height;
    bool operator==(const PixelRect&) const = default;
};

// The one place where twips become pixels: rounded to the nearest pixel (4930 twips is 329 px).
constexpr int toPixels(int twips) {
    return (twips + 7) / 15;
}
constexpr PixelRect toPixels(TwipRect r) {
    return {toPixels(r.left), toPixels(r.top), toPixels(r.width), toPixels(r.height)};
}

inline constexpr TwipRect clientArea{0, 0, 12015, 10350};

// Picture areas have a sunken border this many pixels wide on each side.
inline constexpr int pictureBorderPixels = 2;

// Where the three controls of a row stand within a frame; row n (from 1) has Top rowPitch * n.
struct RowColumns {
    int pinLabelLeft, pinLabelWidth, pinLabelWidthTwoDigits;
    int fieldLeft, fieldWidth;
    int valueLabelLeft;
};
inline constexpr RowColumns wideColumns{120, 375, 495, 600, 495, 1200};
inline constexpr RowColumns narrowColumns{240, 375, 375, 720, 495, 1320};
inline constexpr int rowPitch = 240;
inline constexpr int fieldHeight = 285;
inline constexpr int labelHeight = 255;

inline constexpr std::size_t maxRows = 8;

// A frame holds the rows of the points whose component names it, in tab order; its labels are
// numbered row by row as listed.
struct FrameLayout {
    std::string_view frame;
    TwipRect rect;
    const RowColumns& columns;
    std::array<int, maxRows> pinLabels;
    std::array<int, maxRows> valueLabels;
    std::array<int, maxRows> valueLabelWidths;
};

inline constexpr std::array<FrameLayout, 7> frames{{
    {"Frame1",
     {9360, 120, 2535, 2415},
     wideColumns,
     {1, 2, 3, 4, 5, 6, 7, 8},
     {9, 10, 11, 12, 13, 14, 15, 16},
     {855, 855, 1215, 495, 1215, 735, 735, 735}},
    {"Frame2",
     {9360, 2640, 2535, 2415},
     wideColumns,
     {33, 32, 31, 30, 29, 28, 27, 26},
     {25, 24, 23, 22, 21, 20, 19, 18},
     {855, 855, 1215, 495, 1215, 735, 735, 735}},
    {"Frame4",
     {9360, 5160, 2535, 2415},
     wideColumns,
     {34, 35, 42, 43, 50, 51, 52, 53},
     {54, 55, 56, 57, 58, 59, 60, 61},
     {855, 855, 1215, 495, 1215, 735, 735, 735}},
    {"Frame5",
     {9360, 7680, 2535, 2415},
     wideColumns,
     {77, 76, 75, 74, 73, 72, 71, 70},
     {69, 68, 67, 66, 65, 64, 63, 62},
     {855, 855, 1215, 495, 1215, 735, 735, 735}},
    {"Frame3",
     {6600, 6840, 2535, 1935},
     wideColumns,
     {49, 48, 47, 46, 45, 44},
     {41, 40, 39, 38, 37, 36},
     {855, 855, 1215, 495, 1215, 735}},
    {"Frame7", {4080, 6840, 2295, 1215}, narrowColumns, {78, 79, 80}, {81, 82, 83}, {855, 855, 855}},
    {"Frame6",
     {4080, 8160, 2295, 1455},
     narrowColumns,
     {84, 85, 86, 87},
     {88, 89, 90, 91},
     {855, 855, 855, 855}},
}};

// The frames stand in the order of the groups they hold, which is the order of the report's tables.
constexpr bool framesFollowTheGroups() {
    std::size_t frame = 0;
    for (const PointGroup& group : pointGroups) {
        if (group.frame == frames[frame].frame)
            continue;
        if (++frame == frames.size() || group.frame != frames[frame].frame)
            return false;
    }
    return frame + 1 == frames.size();
}
static_assert(framesFollowTheGroups());

// The window's object names, which its tests and accessibility rely on.
inline constexpr std::string_view windowName = "Form1";
inline constexpr std::string_view refreshTimerName = "Timer1";

// The picture areas: the three board views share one place, and the 45 pin pictures lie in front of
// the empty area behind them.
struct PictureAreaLayout {
    std::string_view name;
    TwipRect rect;
};
inline constexpr TwipRect boardViewArea{120, 120, 9015, 6495};
inline constexpr TwipRect pinPictureArea{120, 6840, 3735, 3375};
inline constexpr PictureAreaLayout componentSide{"Picture1", boardViewArea};
inline constexpr PictureAreaLayout undersideIC503{"Picture3", boardViewArea};
inline constexpr PictureAreaLayout undersideIC521{"Picture4", boardViewArea};
inline constexpr PictureAreaLayout pinPictureBackground{"Picture2", pinPictureArea};

struct LabelLayout {
    std::string_view name;
    TwipRect rect;
    std::string_view caption;
};
inline constexpr LabelLayout promptLine{"Information", {5400, 9840, 3135, 375}, ""};
inline constexpr LabelLayout note{
    "Label17", {8880, 10080, 3135, 255}, "* note (use . not ,) and values are estimates"};

// Highlight boxes, within the inner rectangle of the board view that the component's group names.
struct BoxLayout {
    Component component;
    TwipRect rect;
};
inline constexpr std::array<BoxLayout, componentCount> boxes{{
    {Component::IC302, {2100, 1700, 615, 495}},
    {Component::IC303, {1200, 1920, 615, 495}},
    {Component::IC506, {1500, 1020, 495, 495}},
    {Component::IC507, {630, 2040, 495, 495}},
    {Component::Q304, {2280, 1080, 375, 375}},
    {Component::IC502, {4200, 960, 1095, 615}},
    {Component::IC503, {4930, 620, 495, 495}},
    {Component::IC521, {5740, 620, 495, 495}},
}};
inline constexpr int boxBorderPixels = 4;

constexpr const BoxLayout& boxOf(Component component) {
    for (const BoxLayout& box : boxes)
        if (box.component == component)
            return box;
    throw std::logic_error("every component has a box");
}

constexpr const FrameLayout& frameOf(std::string_view frame) {
    for (const FrameLayout& layout : frames)
        if (layout.frame == frame)
            return layout;
    throw std::logic_error("every group names a frame of the layout");
}

// A frame's rows are the points of the components that it holds, in tab order.
constexpr std::size_t rowCount(const FrameLayout& frame) {
    std::size_t rows = 0;
    for (const MeasurementPoint& point : measurementPoints)
        rows += point.group().frame == frame.frame ? 1 : 0;
    return rows;
}

static_assert(
    [] {
        for (const PointGroup& group : pointGroups)
            (void)boxOf(group.component), (void)frameOf(group.frame);
        std::size_t rows = 0;
        for (const FrameLayout& frame : frames) {
            rows += rowCount(frame);
            for (std::size_t row = 0; row < maxRows; ++row)
                if ((row < rowCount(frame)) != (frame.pinLabels[row] != 0 && frame.valueLabels[row] != 0))
                    return false;
        }
        return rows == measurementPoints.size();
    }(),
    "every frame has a pin label and a value label for each of its rows");

} // namespace harnvik::layout
