#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A 5 x 7 pixel font of printable ASCII, built in so that text needs no font file at run time.
// Cells are 6 x 9 pixels: one column and two rows of spacing.
namespace bitmap_font {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;
constexpr int advance = 6;
constexpr int lineHeight = 9;

using Glyph = std::array<std::uint8_t, glyphHeight>;

// Rows from the top, the leftmost column in bit 4. Characters outside printable ASCII show as '?'.
const Glyph& glyph(char character);
// Whether the glyph's pixel at column x, row y (from the top) is set.
bool lit(char character, int x, int y);
// Width in pixels of text drawn at `scale` pixels per font pixel.
int textWidth(std::string_view text, int scale);
// How many characters of text fit in `width` pixels at `scale`.
std::size_t fittingCharacters(std::string_view text, int width, int scale);

} // namespace bitmap_font
