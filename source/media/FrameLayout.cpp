/*
 * Places the demo's 4:3 picture in a frame of any size and builds that frame from the drawn
 * picture. layoutFrame fixes the picture's rectangle. composeFrame then takes a drawn image of the
 * layout's render size, shrinks it by the supersample factor and pastes it into a zeroed frame, so
 * the bars stay black.
 */
#include "media/FrameLayout.h"

#include <algorithm>
#include <cstdint>

#include "media/ImageFiles.h"

namespace {

// n * numerator / denominator to the nearest whole pixel, at least one.
int scaledSide(int n, int numerator, int denominator)
{
    const std::int64_t exact = static_cast<std::int64_t>(n) * numerator;
    // Adding half the denominator before the division rounds half up, for example 1080 * 1024 =
    // 1105920, which divided by 768 is exactly 1440.
    const std::int64_t rounded = (2 * exact + denominator) / (2 * static_cast<std::int64_t>(denominator));
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

} // namespace

FrameLayout layoutFrame(int width, int height, bool stretch, int supersample)
{
    FrameLayout layout;
    layout.frameWidth = width;
    layout.frameHeight = height;
    layout.supersample = supersample;
    layout.picture = {0, 0, width, height};
    if (stretch) {
        return layout;
    }
    // Cross-multiplying in 64 bits compares width/height with 4:3 without division or overflow.
    // For 1920x1080, 1474560 > 1105920, so the width becomes 1440 and left is (1920 - 1440) / 2 =
    // 240.
    const bool widerThanScript = static_cast<std::int64_t>(width) * ScriptPixelsHigh >
                                 static_cast<std::int64_t>(height) * ScriptPixelsWide;
    if (widerThanScript) {
        layout.picture.width = scaledSide(height, ScriptPixelsWide, ScriptPixelsHigh);
    } else {
        layout.picture.height = scaledSide(width, ScriptPixelsHigh, ScriptPixelsWide);
    }
    layout.picture.left = (width - layout.picture.width) / 2;
    layout.picture.top = (height - layout.picture.height) / 2;
    return layout;
}

void composeFrame(const RgbImage& drawn, const FrameLayout& layout, RgbImage& frame)
{
    frame.width = layout.frameWidth;
    frame.height = layout.frameHeight;
    // Every byte starts at zero, so whatever the pasted picture leaves uncovered stays black.
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3, 0);
    if (layout.supersample == 1) {
        paste(frame, drawn, layout.picture.left, layout.picture.top);
    } else {
        paste(frame, shrink(drawn, layout.supersample), layout.picture.left, layout.picture.top);
    }
}
