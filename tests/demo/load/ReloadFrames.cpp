/*
 * Gives the reload tests a two-colour checkerboard source for pictures, and a count of the
 * distinct colours in a packed RGB read-back.
 */
#include "demo/load/ReloadFrames.h"

#include <set>

PixelSource checker(Rgba a, Rgba b)
{
    return [a, b](int x, int y) { return (x + y) % 2 == 0 ? a : b; };
}

std::size_t distinctColours(const std::vector<std::uint8_t>& pixels)
{
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    }
    return colours.size();
}
