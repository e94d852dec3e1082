#pragma once

// The sizes of the pictures in assets/, in pixels at 1x. Each picture also comes at 2x, twice as
// large each way and drawn afresh at that size, for screens of more than one pixel to the pixel.
// No Qt here: the picture generator, the window and the asset tests share these.

#include "guide/measurement_table.h"
#include "window/layout.h"

#include <array>
#include <string>
#include <string_view>

namespace harnvik::pictures {

struct PictureSize {
    int width, height;
    bool operator==(const PictureSize&) const = default;
    constexpr PictureSize times(int scale) const { return {width * scale, height * scale}; }
};

inline constexpr std::array<int, 2> pictureScales{1, 2};

inline constexpr PictureSize boardViewSize{598, 429};
inline constexpr PictureSize pinPictureSize{245, 221};
// IC303's close-ups are taller; the window shows their top rows only.
inline constexpr PictureSize tallPinPictureSize{245, 234};
inline constexpr Component tallPinPictureComponent = Component::IC303;

inline constexpr int windowIconSize = 32;
inline constexpr std::array<int, 4> largerIconSizes{48, 64, 128, 256};

constexpr PictureSize pinPictureSizeOf(Component component) {
    return component == tallPinPictureComponent ? tallPinPictureSize : pinPictureSize;
}

// What a picture area shows of its picture: the area less its sunken border.
constexpr PictureSize innerSize(layout::TwipRect area) {
    const layout::PixelRect pixels = layout::toPixels(area);
    return {pixels.width - 2 * layout::pictureBorderPixels, pixels.height - 2 * layout::pictureBorderPixels};
}

static_assert(innerSize(layout::boardViewArea) == PictureSize{597, 429});
static_assert(innerSize(layout::pinPictureArea) == PictureSize{245, 221});
static_assert(boardViewSize == PictureSize{innerSize(layout::boardViewArea).width + 1,
                                           innerSize(layout::boardViewArea).height},
              "a board view is one column wider than its area, which cuts that column off");
static_assert(pinPictureSize == innerSize(layout::pinPictureArea), "a close-up fills its area exactly");
static_assert(tallPinPictureSize.width == pinPictureSize.width &&
                  tallPinPictureSize.height > pinPictureSize.height,
              "the taller close-ups are cut at the bottom only");

// "pins/IC503_7" at scale 1 is "pins/IC503_7.png", at scale 2 "pins/IC503_7@2x.png", as Qt names
// the files of a device pixel ratio.
inline std::string pictureFile(std::string_view stem, int scale) {
    std::string file(stem);
    if (scale != 1)
        file += "@" + std::to_string(scale) + "x";
    return file + ".png";
}

} // namespace harnvik::pictures
