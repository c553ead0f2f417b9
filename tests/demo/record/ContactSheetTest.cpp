// A recording's contact sheet: the tiles in rows, each with its demo time written under it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/record/ContactSheet.h"

namespace {

RgbImage plainTile(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    RgbImage tile{64, 48, {}};
    for (int i = 0; i < tile.width * tile.height; ++i) {
        tile.pixels.insert(tile.pixels.end(), {red, green, blue});
    }
    return tile;
}

// The pixels of the rectangle, row by row.
std::vector<std::uint8_t> area(const RgbImage& image, int left, int top, int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = top; y < top + height; ++y) {
        const auto row = image.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + left) * 3;
        pixels.insert(pixels.end(), row, row + width * 3);
    }
    return pixels;
}

int litBytes(const std::vector<std::uint8_t>& pixels)
{
    int lit = 0;
    for (const std::uint8_t value : pixels) {
        lit += value > 128 ? 1 : 0;
    }
    return lit;
}

TEST(ContactSheet, EachTileKeepsItsPixelsWithItsTimeUnderIt)
{
    const RgbImage red = plainTile(200, 0, 0);
    const RgbImage green = plainTile(0, 200, 0);
    const std::vector<SheetTile> tiles = {{&red, 0}, {&green, 61500}, {&red, 61500}};
    const RgbImage sheet = drawContactSheet(tiles, 2);
    const int cell = 48 + SheetCaptionHeight;
    ASSERT_EQ(sheet.width, 128);
    ASSERT_EQ(sheet.height, 2 * cell);

    EXPECT_TRUE(area(sheet, 0, 0, 64, 48) == red.pixels);
    EXPECT_TRUE(area(sheet, 64, 0, 64, 48) == green.pixels);
    EXPECT_TRUE(area(sheet, 0, cell, 64, 48) == red.pixels);
    const auto caption = [&](int left, int top) { return area(sheet, left, top + 48, 64, SheetCaptionHeight); };
    EXPECT_GT(litBytes(caption(0, 0)), 0) << "no time under the first tile";
    // The same time reads the same under any tile; another time differently.
    EXPECT_TRUE(caption(64, 0) == caption(0, cell));
    EXPECT_FALSE(caption(0, 0) == caption(64, 0));
    // The empty place of a row not filled stays black.
    EXPECT_EQ(litBytes(area(sheet, 64, cell, 64, cell)), 0);
}

TEST(ContactSheet, TimesReadAsMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(sheetTimeText(0), "0:00.000");
    EXPECT_EQ(sheetTimeText(61500), "1:01.500");
    EXPECT_EQ(sheetTimeText(3599999), "59:59.999");
}

} // namespace
