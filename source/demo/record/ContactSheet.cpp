/*
 * Lays frame thumbnails out in a grid with each one's demo time written beneath it in a bitmap
 * font, and formats those times as minutes, seconds and milliseconds.
 */
#include "demo/record/ContactSheet.h"

#include <algorithm>
#include <cstdio>

#include "demo/tools/RgbCanvas.h"
#include "effects/BitmapFont.h"

namespace {

constexpr int CaptionScale = 2;
constexpr RgbCanvas::Rgb CaptionColour{230, 230, 230};

} // namespace

std::string sheetTimeText(std::int64_t milliseconds)
{
    // 83456 ms gives 83 seconds, so "1:23.456".
    const std::int64_t seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

RgbImage drawContactSheet(const std::vector<SheetTile>& tiles, int columns)
{
    RgbImage sheet;
    if (tiles.empty()) {
        return sheet;
    }
    // The grid is sized from the first tile alone, and each cell adds the caption strip below its
    // picture.
    const int tileWidth = tiles.front().picture->width;
    const int cellHeight = tiles.front().picture->height + SheetCaptionHeight;
    // Rows round up: 7 tiles in 3 columns give 3 rows, the last holding one tile.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    sheet.width = tileWidth * columns;
    sheet.height = cellHeight * rows;
    // Zero-filled, so the caption strips and the empty cells of the last row stay black.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 3, 0);
    RgbCanvas canvas(sheet);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int left = static_cast<int>(i) % columns * tileWidth;
        const int top = static_cast<int>(i) / columns * cellHeight;
        paste(sheet, *tiles[i].picture, left, top);
        const std::string time = sheetTimeText(tiles[i].milliseconds);
        // Centred under its tile, or starting at the tile's left edge when the text is wider; the
        // tile's right edge is passed to the text call as its bound.
        const int textLeft = left + std::max(0, (tileWidth - bitmap_font::textWidth(time, CaptionScale)) / 2);
        const int textTop =
            top + tiles[i].picture->height + (SheetCaptionHeight - bitmap_font::glyphHeight * CaptionScale) / 2;
        canvas.text(time, textLeft, textTop, CaptionColour, left + tileWidth, CaptionScale);
    }
    return sheet;
}
