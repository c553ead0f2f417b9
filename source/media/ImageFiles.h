#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An 8-bit RGB picture, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A PNG of the picture (8-bit RGB), the same bytes for the same picture every time.
std::vector<std::uint8_t> encodePng(const RgbImage& image);
// False with "cannot write PATH: REASON" in *error when the file cannot be written; a file
// that could not be completed is removed.
bool writePng(const std::string& path, const RgbImage& image, std::string* error);
// An 8-bit RGB or RGBA PNG as RGB; nullopt with "cannot read|decode PATH: REASON" in *error.
std::optional<RgbImage> readPng(const std::string& path, std::string* error);
bool writeTextFile(const std::string& path, const std::string& text, std::string* error);
bool writeWav(const std::string& path, const std::vector<std::int16_t>& stereoSamples, int sampleRate,
              std::string* error);

// A copy shrunk by a whole factor, each pixel the mean of its factor x factor block.
RgbImage shrink(const RgbImage& image, int factor);
// Pastes tile into sheet with its top-left corner at (left, top).
void paste(RgbImage& sheet, const RgbImage& tile, int left, int top);
