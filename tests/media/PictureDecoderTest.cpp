/*
 * Checks that decodePicture returns top-row-first pixels for PNG, BMP, TGA and JPEG input, that it
 * matches DevIL wherever both decode, that it refuses malformed or oversized files with a reason,
 * and that damaged files never expose leftover heap bytes. Each test builds picture bytes from the
 * shared `pattern`, decodes them with a side limit, and compares the resulting width, height,
 * channels and pixel bytes.
 */
#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media/PictureDecoder.h"
#include "support/MalformedFiles.h"
#include "support/TempDirectory.h"

namespace {

// Every pixel different, and no row or column the same backwards.
Rgba pattern(int x, int y)
{
    // Each channel is a different linear mix of x and y: pattern(0, 0) is {3, 7, 11, 255} and
    // pattern(1, 2) is {43, 127, 13, 233}, so a swapped row, column or channel changes the bytes.
    return {static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(60 * y + 7),
            static_cast<std::uint8_t>(x * y + 11), static_cast<std::uint8_t>(255 - 20 * x - y)};
}

// Builds the pixels a correct decode should yield, with row y = 0 first and each pixel's colour
// cut to its first `channels` bytes.
Bytes expectedPixels(int width, int height, int channels)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba colour = pattern(x, y);
            // With 3 channels the alpha byte is dropped, and with 1 channel only the first byte is
            // kept.
            pixels.insert(pixels.end(), colour.begin(), colour.begin() + channels);
        }
    }
    return pixels;
}

// A failed decode records a test failure carrying the decoder's error and yields an empty picture,
// so the caller's comparisons fail instead of dereferencing an empty optional.
DecodedPicture decodeOrFail(const Bytes& bytes)
{
    std::string error;
    // The side limit is 4096, far above every picture decoded here.
    auto picture = decodePicture(bytes, 4096, error);
    EXPECT_TRUE(picture) << error;
    return picture ? *picture : DecodedPicture{};
}

// `channels` is the count the decode must report, and `make` returns the file bytes, using the
// folder only when a file has to be written first.
struct LosslessCase {
    const char* name;
    int channels;
    Bytes (*make)(const std::filesystem::path& folder);
};

// Writes the 5 x 3 pattern to `file` and returns the file's bytes. The cases that share a name
// overwrite each other's file, which works because the bytes are read back at once.
Bytes written(const std::filesystem::path& file, int channels)
{
    writeImage(file, 5, 3, channels, pattern);
    return readFileBytes(file);
}

// Whatever the format and the stored row order, the same picture comes out, top row first.
const LosslessCase losslessCases[] = {
    {"png_rgb", 3, [](const std::filesystem::path& f) { return written(f / "a.png", 3); }},
    {"png_rgba", 4, [](const std::filesystem::path& f) { return written(f / "a.png", 4); }},
    {"bmp_devil", 3, [](const std::filesystem::path& f) { return written(f / "a.bmp", 3); }},
    {"tga_devil", 4, [](const std::filesystem::path& f) { return written(f / "a.tga", 4); }},
    {"tga_bottom_up", 3, [](const std::filesystem::path&) { return rawTga(5, 3, false, pattern); }},
    {"tga_top_down", 3, [](const std::filesystem::path&) { return rawTga(5, 3, true, pattern); }},
    {"bmp_bottom_up", 3, [](const std::filesystem::path&) { return rawBmp(5, 3, false, pattern); }},
    {"bmp_top_down", 3, [](const std::filesystem::path&) { return rawBmp(5, 3, true, pattern); }},
    {"tga_run_length", 3, [](const std::filesystem::path&) { return runLengthTga(5, 3, pattern); }},
};

TEST(PictureDecoder, GivesThePictureAsDrawnInEveryFormatAndRowOrder)
{
    // One folder serves every case; only the bytes each `make` returns are decoded.
    TempDirectory folder;
    for (const LosslessCase& item : losslessCases) {
        SCOPED_TRACE(item.name);
        const DecodedPicture picture = decodeOrFail(item.make(folder.path()));
        EXPECT_EQ(picture.width, 5);
        EXPECT_EQ(picture.height, 3);
        EXPECT_EQ(picture.channels, item.channels);
        EXPECT_EQ(picture.pixels, expectedPixels(5, 3, item.channels));
    }
}

// What DevIL alone makes of the file, rows turned top first: the pixels the player drew before.
DecodedPicture decodedByDevil(const Bytes& bytes)
{
    // DevIL keeps a bound current image, so each call creates, binds, reads and deletes its own
    // image.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // IL_TYPE_UNKNOWN lets DevIL detect the format from the bytes.
    EXPECT_TRUE(ilLoadL(IL_TYPE_UNKNOWN, bytes.data(), static_cast<ILuint>(bytes.size())));
    // IL_IMAGE_BPP is bytes per pixel, which here is the channel count.
    DecodedPicture picture{ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT), ilGetInteger(IL_IMAGE_BPP), {}};
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width * picture.channels);
    const ILubyte* data = ilGetData();
    for (int row = 0; row < picture.height; ++row) {
        // With a lower-left origin the rows are stored bottom first: with height 5, output row 0
        // is copied from stored row 4.
        const int stored = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? picture.height - 1 - row : row;
        picture.pixels.insert(picture.pixels.end(), data + rowBytes * static_cast<std::size_t>(stored),
                              data + rowBytes * static_cast<std::size_t>(stored + 1));
    }
    ilDeleteImages(1, &image);
    return picture;
}

// JPEG is lossy and PNG has colour types DevIL expands: the new decoders must match it exactly.
TEST(PictureDecoder, GivesThePixelsDevilGave)
{
    TempDirectory folder;
    const std::pair<const char*, int> files[] = {{"rgb.jpg", 3}, {"grey.jpg", 1}, {"big.jpg", 3}, {"grey.png", 1}};
    for (const auto& [name, channels] : files) {
        SCOPED_TRACE(name);
        // big.jpg is 67 x 66 and the others 6 x 5.
        const int side = std::string(name) == "big.jpg" ? 67 : 6;
        writeImage(folder / name, side, side - 1, channels, pattern);
        const Bytes bytes = readFileBytes(folder / name);
        const DecodedPicture ours = decodeOrFail(bytes);
        const DecodedPicture devil = decodedByDevil(bytes);
        EXPECT_EQ(ours.width, devil.width);
        EXPECT_EQ(ours.height, devil.height);
        EXPECT_EQ(ours.channels, devil.channels);
        EXPECT_EQ(ours.pixels, devil.pixels);
    }
}

class MalformedPicture : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedPicture, IsRefusedWithItsReason)
{
    const MalformedFile& file = GetParam();
    std::string error;
    // The limit of 16384 keeps a size refusal from hiding the reason each malformed file expects;
    // the reason only has to appear somewhere in the error.
    EXPECT_FALSE(decodePicture(file.bytes, 16384, error));
    EXPECT_NE(error.find(file.reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Pictures, MalformedPicture, ::testing::ValuesIn(malformedPictures()),
                         [](const ::testing::TestParamInfo<MalformedFile>& info) { return info.param.name; });

// The heap is filled with `junk` and given back first, so that pixels a decoder leaves unwritten
// show as that junk.
std::optional<DecodedPicture> decodeOverJunk(const Bytes& bytes, std::uint8_t junk, std::string& error)
{
    // Allocates two blocks of every size from 16 to 4096 in steps of 16, which makes 512 blocks,
    // and frees them all so the decoder's own allocations can reuse memory that holds `junk`.
    std::vector<std::uint8_t*> blocks;
    for (std::size_t size = 16; size <= 4096; size += 16) {
        for (int copy = 0; copy < 2; ++copy) {
            blocks.push_back(static_cast<std::uint8_t*>(std::malloc(size)));
            // The volatile writes keep the compiler from dropping fills of memory that is only
            // freed afterwards.
            std::fill_n(static_cast<volatile std::uint8_t*>(blocks.back()), size, junk);
        }
    }
    for (std::uint8_t* block : blocks) {
        std::free(block);
    }
    return decodePicture(bytes, 16384, error);
}

// Every cut and every byte set to 0x00 or 0xFF: the damaged file is refused, or decodes to the
// same pixels whatever the heap held.
std::vector<Bytes> damagedVariants(const Bytes& good, std::size_t headerSize)
{
    std::vector<Bytes> variants;
    // Truncates the file to every length from headerSize up to one byte short. With a 63-byte file
    // and headerSize 18 this gives 45 variants.
    for (std::size_t size = headerSize; size < good.size(); ++size) {
        variants.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // Also sets each byte after the header to 0x00 and then to 0xFF, which gives two more variants
    // per byte; the first headerSize bytes are never changed.
    for (std::size_t at = headerSize; at < good.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0xFF}) {
            variants.push_back(good);
            variants.back()[at] = value;
        }
    }
    return variants;
}

// An 8-bit BMP of 4 x 2 pixels with a table of two colours, every pixel using the second.
Bytes palettedBmp()
{
    Bytes out = {'B', 'M', 70 + 8, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0};
    out.resize(46, 0);
    out.insert(out.end(), {2, 0, 0, 0, 0, 0, 0, 0});
    out.insert(out.end(), {10, 20, 30, 0, 200, 150, 100, 0});
    out.insert(out.end(), 8, 1);
    return out;
}

TEST(PictureDecoder, DamagedDataNeverShowsWhatTheHeapHeld)
{
    // Colours that change only every 4 columns give rows made of repeated pixels, which the
    // run-length encoder can pack.
    const Bytes runLength = runLengthTga(16, 16, [](int x, int y) {
        return Rgba{static_cast<std::uint8_t>(x / 4 * 60), static_cast<std::uint8_t>(y * 16), 7, 255};
    });
    const std::pair<const char*, std::vector<Bytes>> files[] = {
        {"run-length TGA", damagedVariants(runLength, 18)},
        {"TGA", damagedVariants(rawTga(5, 3, false, pattern), 18)},
        {"BMP", damagedVariants(rawBmp(5, 3, false, pattern), 54)},
        {"8-bit BMP", damagedVariants(palettedBmp(), 46)},
    };
    for (const auto& [name, variants] : files) {
        for (std::size_t i = 0; i < variants.size(); ++i) {
            std::string firstError;
            std::string secondError;
            // 0xA5 and 0x5A differ in every bit, so any pixel byte taken from unwritten memory
            // makes the two decodes differ.
            const auto first = decodeOverJunk(variants[i], 0xA5, firstError);
            const auto second = decodeOverJunk(variants[i], 0x5A, secondError);
            ASSERT_EQ(first.has_value(), second.has_value()) << name << " variant " << i;
            if (first) {
                ASSERT_EQ(first->pixels, second->pixels) << name << " variant " << i;
            } else {
                // A refusal must always come with a reason.
                ASSERT_FALSE(firstError.empty()) << name << " variant " << i;
            }
        }
    }
}

TEST(PictureDecoder, HoldsSidesToTheLimitGiven)
{
    std::string error;
    // The limit is inclusive: a width of 65 against 64 is refused with this exact message, while a
    // width of exactly 64 decodes.
    EXPECT_FALSE(decodePicture(rawTga(65, 2, false, pattern), 64, error));
    EXPECT_EQ(error, "width 65 is larger than 64");
    EXPECT_TRUE(decodePicture(rawTga(64, 2, false, pattern), 64, error)) << error;
}

} // namespace
