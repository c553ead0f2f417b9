#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class PictureFormat { Unknown, Png, Jpeg, Bmp, Tga };

// The format from the file's first bytes (TGA, having no signature, from a plausible header).
PictureFormat sniffPictureFormat(std::span<const std::uint8_t> bytes);

// What a header promises before any decoder runs.
struct PictureHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topRowFirst = false;
};

// Checks a BMP's or TGA's header against the file: sides within maxSide, depth, compression,
// and that the pixel data it promises is all there. False with the reason in `error`.
bool readBmpHeader(std::span<const std::uint8_t> bytes, int maxSide, PictureHeader& header, std::string& error);
bool readTgaHeader(std::span<const std::uint8_t> bytes, int maxSide, PictureHeader& header, std::string& error);

// The width and height a picture's header gives, without decoding it; nullopt when the header
// cannot be read (decoding then says why).
std::optional<PictureHeader> readPictureSize(std::span<const std::uint8_t> bytes);

// "" when width x height fits within maxSide, else why not ("width 67109120 is larger than 16384").
std::string checkPictureSize(std::int64_t width, std::int64_t height, int maxSide);

// Why a file is refused whose bytes are too few for the picture its header promises: "truncated:
// its 786 bytes cannot hold a 16384 x 16384 picture", `what` naming the bytes counted.
std::string tooFewBytes(const char* fault, std::uint64_t bytes, const char* what, std::int64_t width,
                        std::int64_t height);
