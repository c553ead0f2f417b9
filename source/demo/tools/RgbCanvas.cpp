/*
 * Writes straight into an RgbImage's packed three-byte pixels, row after row. Text is built from
 * fill alone: each lit font pixel becomes one square of scale by scale pixels.
 */
#include "demo/tools/RgbCanvas.h"

#include <algorithm>

#include "effects/BitmapFont.h"

void RgbCanvas::fill(int left, int top, int right, int bottom, const Rgb& colour)
{
    // Clamping lets a rectangle reach past any edge; an empty or inverted one draws nothing
    // because the loops never run.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            std::copy(colour.begin(), colour.end(), image.pixels.begin() + (y * image.width + x) * 3);
        }
    }
}

void RgbCanvas::text(std::string_view line, int left, int top, const Rgb& colour, int right, int scale)
{
    const std::size_t shown = bitmap_font::fittingCharacters(line, right - left, scale);
    for (std::size_t i = 0; i < shown; ++i) {
        // Cells follow each other advance*scale pixels apart, so with scale 2 the third character
        // starts at left + 4*advance.
        const int cellLeft = left + static_cast<int>(i) * bitmap_font::advance * scale;
        for (int y = 0; y < bitmap_font::glyphHeight; ++y) {
            for (int x = 0; x < bitmap_font::glyphWidth; ++x) {
                if (bitmap_font::lit(line[i], x, y)) {
                    fill(cellLeft + x * scale, top + y * scale, cellLeft + (x + 1) * scale, top + (y + 1) * scale,
                         colour);
                }
            }
        }
    }
}
