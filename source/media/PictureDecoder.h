#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A decoded picture, rows top first, channels in the order grey | grey+alpha | RGB | RGBA.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Largest side any picture may have, whatever the GL allows.
constexpr int pictureSideCap = 16384;

// Decodes a PNG (libpng), JPEG (libjpeg) or uncompressed BMP / TGA (DevIL, after their headers
// were checked against the file's size). Sides above maxSide, truncated or damaged data and
// unknown formats give nullopt with the reason in `error`, for example "truncated".
std::optional<DecodedPicture> decodePicture(std::span<const std::uint8_t> bytes, int maxSide, std::string& error);

// Swaps the rows top for bottom: GL wants them bottom first.
void turnUpsideDown(DecodedPicture& picture);
