#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "support/ProductionFiles.h"

using Bytes = std::vector<std::uint8_t>;

Bytes readFileBytes(const std::filesystem::path& file);
void writeFileBytes(const std::filesystem::path& file, const Bytes& bytes);

// 24-bit pictures written byte by byte, in either stored row order.
Bytes rawTga(int width, int height, bool topRowFirst, const PixelSource& pixels);
// The same as a run-length TGA (type 10) whose packets keep within the rows.
Bytes runLengthTga(int width, int height, const PixelSource& pixels);
Bytes rawBmp(int width, int height, bool topRowFirst, const PixelSource& pixels);
// A PNG signature and a header chunk (with a right CRC) claiming the size; no pixel data.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height);

// tests/platform/data/tone.ogg claiming another sample rate, its page checksum made right.
Bytes oggWithSampleRate(std::uint32_t rate);

// A damaged file of some kind and the words its error message must hold.
struct MalformedFile {
    std::string name;      // also the test's name
    std::string extension; // ".png", ".3ds", ...
    Bytes bytes;
    std::string reason;
};

void PrintTo(const MalformedFile& file, std::ostream* out);

std::vector<MalformedFile> malformedPictures();
std::vector<MalformedFile> malformedModels();
// Archives (".dat") whose one entry is MalformedArchiveEntry.
std::vector<MalformedFile> malformedArchives();
inline constexpr const char* MalformedArchiveEntry = "data/graphics/zeta.png";
// The picture, model or archive of that name; throws when there is none.
MalformedFile malformedFile(const std::string& name);

// A 3DS file with a camera, a one-triangle mesh and a keyframed node; the pieces vary by case.
struct ModelParts {
    std::uint32_t pointCount = 3;
    std::uint16_t thirdCorner = 2;
    bool nameEnded = true;
    std::uint32_t nodeParent = 0xFFFF;
    std::uint32_t secondKeyFrame = 10;
    bool withPoints = true;
    bool withNodeHeader = true;
    bool zeroChunkFirstInNode = false;
};
Bytes rawModel(const ModelParts& parts);
