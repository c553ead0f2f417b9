#pragma once

#include <filesystem>

#include "media/ImageFiles.h"

// An 8-bit RGB or RGBA PNG as RGB, top row first; throws when it cannot be read.
RgbImage readPngFile(const std::filesystem::path& file);
