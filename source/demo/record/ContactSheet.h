#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/ImageFiles.h"

// One tile of a contact sheet: a small copy of a frame and the demo time it shows.
struct SheetTile {
    const RgbImage* picture = nullptr;
    std::int64_t milliseconds = 0;
};

// Room under each tile for its time.
inline constexpr int SheetCaptionHeight = 20;

// The tiles in rows of `columns`, left to right, each with its time written under it on black
// (sized by the first tile).
RgbImage drawContactSheet(const std::vector<SheetTile>& tiles, int columns);
// "M:SS.mmm".
std::string sheetTimeText(std::int64_t milliseconds);
