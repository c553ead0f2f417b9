#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "media/ImageFiles.h"

// Draws rectangles and lines of the built-in bitmap font straight into a picture's pixels, for
// pictures made without GL (the timeline chart, a recording's contact sheet).
class RgbCanvas {
public:
    using Rgb = std::array<std::uint8_t, 3>;

    explicit RgbCanvas(RgbImage& image) : image(image) {}

    // The rectangle from (left, top) up to but not including (right, bottom), held to the picture.
    void fill(int left, int top, int right, int bottom, const Rgb& colour);
    // One line with its top left corner at (left, top), `scale` pixels a font pixel; cut, never
    // wrapped, at `right`.
    void text(std::string_view line, int left, int top, const Rgb& colour, int right, int scale = 1);

private:
    RgbImage& image;
};
