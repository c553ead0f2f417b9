// The PNG and WAV writers: PNG pixels decode to exactly the picture, the same bytes every time,
// and a file that cannot be written says which and why.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/ImageFiles.h"
#include "support/PngReader.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

struct PictureCase {
    const char* name;
    int width;
    int height;
    // The value of channel c of pixel (x, y).
    std::function<std::uint8_t(int x, int y, int c)> value;
};

RgbImage picture(const PictureCase& item)
{
    RgbImage image{item.width, item.height, {}};
    for (int y = 0; y < item.height; ++y) {
        for (int x = 0; x < item.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                image.pixels.push_back(item.value(x, y, c));
            }
        }
    }
    return image;
}

std::uint8_t noise(int x, int y, int c)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<std::uint8_t>(h >> 15);
}

// Each case is one a filter or the deflate could get wrong: a lone pixel, rows whose differences
// wrap below zero, noise that does not compress, and a frame's size with flat and busy parts.
const PictureCase pictureCases[] = {
    {"one pixel", 1, 1, [](int, int, int c) { return static_cast<std::uint8_t>(200 + c); }},
    {"falling rows", 5, 7, [](int x, int y, int c) { return static_cast<std::uint8_t>(255 - 40 * y + x + c); }},
    {"noise", 33, 17, noise},
    {"frame", 1024, 768,
     [](int x, int y, int c) { return x < 512 ? static_cast<std::uint8_t>(y / 3 + c) : noise(x, y, c); }},
};

TEST(PngWriting, DecodesToThePictureAndIsTheSameEveryTime)
{
    const TempDirectory root;
    for (const PictureCase& item : pictureCases) {
        SCOPED_TRACE(item.name);
        const RgbImage image = picture(item);
        const fs::path file = root / "picture.png";
        std::string error;
        ASSERT_TRUE(writePng(file.string(), image, &error)) << error;
        const RgbImage decoded = readPngFile(file);
        EXPECT_EQ(decoded.width, image.width);
        EXPECT_EQ(decoded.height, image.height);
        EXPECT_TRUE(decoded.pixels == image.pixels) << "the pixels differ";
        const std::string written = readFileText(file);
        EXPECT_TRUE(encodePng(image) == std::vector<std::uint8_t>(written.begin(), written.end()));
    }
}

// /dev/full refuses every write as a full disk does.
TEST(PngWriting, AFullDiskNamesThePathAndTheReason)
{
    const TempDirectory root;
    const fs::path file = root / "frame.png";
    fs::create_symlink("/dev/full", file);
    std::string error;
    EXPECT_FALSE(writePng(file.string(), picture(pictureCases[2]), &error));
    EXPECT_EQ(error, "cannot write " + file.string() + ": No space left on device");
    EXPECT_FALSE(writeWav(file.string(), std::vector<std::int16_t>(4096, 1), 44100, &error));
    EXPECT_EQ(error, "cannot write " + file.string() + ": No space left on device");
    EXPECT_TRUE(fs::exists("/dev/full"));
}

} // namespace
