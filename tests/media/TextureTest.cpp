#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "effects/ScreenSpace.h"
#include "media/DataSource.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"
#include "support/DrawnTexels.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

// Every pixel different, and no row or column the same backwards.
Rgba pattern(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(60 * y + 7),
            static_cast<std::uint8_t>(x * y + 11), static_cast<std::uint8_t>(255 - 20 * x - y)};
}

// The renderer's record of a texture's size: {0, 0} once the texture is deleted.
std::pair<int, int> sizeOf(std::uint32_t name)
{
    return render::current().textureSize(name);
}

constexpr std::pair<int, int> Deleted{0, 0};

// The picture turned into the texture GL should hold: the top row of the picture at the top.
std::vector<std::uint8_t> expectedTexels(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const Rgba colour = pattern(x, height - 1 - row);
            pixels.insert(pixels.end(), colour.begin(), colour.begin() + 3);
            pixels.push_back(channels == 4 ? colour[3] : 255);
        }
    }
    return pixels;
}

// The mean of two RGBA texels' colours.
GLTestContext::Rgb halfway(const std::vector<std::uint8_t>& texels, int first, int second)
{
    GLTestContext::Rgb mean{};
    for (std::size_t channel = 0; channel < mean.size(); ++channel) {
        const int sum = texels[static_cast<std::size_t>(first) * 4 + channel] +
                        texels[static_cast<std::size_t>(second) * 4 + channel];
        mean[channel] = (sum + 1) / 2;
    }
    return mean;
}

// What the texture shows at its left edge, in the middle of its bottom row, drawn with
// texelsPerPixel texels to a pixel: over 1 it is minified, under 1 magnified.
GLTestContext::Rgb leftEdge(const Texture& texture, float texelsPerPixel)
{
    const render::TextureObject& object = *texture.textureObject();
    const float halfAcross = texelsPerPixel / (2.0f * static_cast<float>(object.width()));
    const float halfUp = texelsPerPixel / (2.0f * static_cast<float>(object.height()));
    const float bottomRow = 0.5f / static_cast<float>(object.height());
    const PlainDrawing drawing(1, 1);
    texture.bind();
    render::current().enable(render::Capability::Texture2D);
    drawTexturedQuad({0.0f, 0.0f, 1.0f, 1.0f}, {-halfAcross, bottomRow - halfUp, halfAcross, bottomRow + halfUp});
    return readPixel(0, 0);
}

struct ImageCase {
    const char* file;
    int width;
    int height;
    int channels;
};

std::ostream& operator<<(std::ostream& out, const ImageCase& item)
{
    return out << item.file;
}

class TextureLoad : public ::testing::TestWithParam<ImageCase> {
protected:
    void SetUp() override { useHeadlessDisplay(); }

    TempDirectory folder;
};

// BMP and TGA decode to BGR rows bottom first, PNG to RGB rows top first: every format must end
// up the same. A width of 5 RGB pixels is not a multiple of 4 bytes a row.
TEST_P(TextureLoad, UploadsThePictureAsDrawn)
{
    GLTestContext context(16, 16);
    const ImageCase& image = GetParam();
    const auto path = folder / image.file;
    writeImage(path, image.width, image.height, image.channels, pattern);
    std::string reason;
    const auto data = readDataFile(path.string(), false, &reason);
    ASSERT_TRUE(data) << reason;

    Texture texture("t", path.string());
    ASSERT_TRUE(texture.load(data->data(), data->size));
    const std::vector<std::uint8_t> expected = expectedTexels(image.width, image.height, image.channels);

    // Filtered linearly both ways and repeated, the left edge shows the first and the last
    // column half each. Seen before the texels are read, which draws them filtered otherwise.
    const GLTestContext::Rgb edge = halfway(expected, 0, image.width - 1);
    const struct {
        const char* filter;
        float texelsPerPixel;
    } filters[] = {{"magnified", 0.25f}, {"minified", 4.0f}};
    for (const auto& [filter, texelsPerPixel] : filters) {
        const GLTestContext::Rgb shown = leftEdge(texture, texelsPerPixel);
        EXPECT_TRUE(near(shown, edge)) << filter << ": (" << shown[0] << ", " << shown[1] << ", " << shown[2]
                                       << ") where (" << edge[0] << ", " << edge[1] << ", " << edge[2] << ")";
    }
    EXPECT_EQ(drawnTexels(texture, context.width(), context.height()), expected);
}

INSTANTIATE_TEST_SUITE_P(Texture, TextureLoad,
                         ::testing::Values(ImageCase{"rgb.png", 4, 3, 3}, ImageCase{"rgba.png", 4, 3, 4},
                                           ImageCase{"odd.png", 5, 3, 3}, ImageCase{"rgb.bmp", 4, 4, 3},
                                           ImageCase{"rgba.tga", 3, 2, 4}),
                         [](const ::testing::TestParamInfo<ImageCase>& info) {
                             std::string name = info.param.file;
                             name[name.find('.')] = '_';
                             return name;
                         });

// A grey picture keeps its old channel message; a file that is no picture at all is named as such.
TEST(Texture, RefusesWhatItCannotUploadNamingTheFile)
{
    useHeadlessDisplay();
    GLTestContext context(8, 8);
    TempDirectory folder;
    writeImage(folder / "grey.png", 4, 4, 1, plain({128, 128, 128, 255}));
    writeFileText(folder / "junk.jpg", "not an image at all");
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"grey.png", "Vidoze Roziva 1.5: Invalid number of texture channels.\n"},
        {"junk.jpg", "ERROR: Cannot read the picture file \"" + (folder / "junk.jpg").string() +
                         "\": not a picture format we read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        const auto data = readDataFile(path, false);
        ASSERT_TRUE(data);
        Texture texture("t", path);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(texture.load(data->data(), data->size));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(texture.glName(), 0u);
    }
}

// Rows bottom first, as upload takes them.
DecodedPicture solidPicture(int width, int height, Rgba colour)
{
    DecodedPicture picture{width, height, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 4)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = colour[i % colour.size()];
    }
    return picture;
}

std::vector<std::uint8_t> solidTexels(int width, int height, Rgba colour)
{
    return solidPicture(width, height, colour).pixels;
}

// Every texture object has one owner: a new picture replaces the old object, a move hands it
// over, and the owner's end deletes it.
TEST(Texture, OwnsItsGLTexture)
{
    useHeadlessDisplay();
    GLTestContext context(8, 8);
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    {
        Texture texture("t", "t.png");
        texture.upload(solidPicture(2, 2, red));
        first = texture.glName();
        ASSERT_EQ(sizeOf(first), (std::pair{2, 2}));

        texture.upload(solidPicture(4, 1, blue));
        second = texture.glName();
        // A name GL hands out again was free, so the first object is gone either way.
        EXPECT_TRUE(second == first || sizeOf(first) == Deleted);
        EXPECT_EQ(drawnTexels(texture, context.width(), context.height()), solidTexels(4, 1, blue));

        Texture moved(std::move(texture));
        EXPECT_EQ(texture.glName(), 0u);
        EXPECT_EQ(moved.glName(), second);

        Texture replaced("r", "r.png");
        replaced.upload(solidPicture(1, 1, red));
        const std::uint32_t replacedName = replaced.glName();
        replaced = std::move(moved);
        EXPECT_EQ(replaced.glName(), second);
        EXPECT_EQ(replaced.name, "t");
        EXPECT_EQ(sizeOf(replacedName), Deleted);
    }
    EXPECT_EQ(sizeOf(second), Deleted);
}

// A file declared under many names is uploaded once: the textures share the GL texture, which
// goes with the last of them.
TEST(Texture, TexturesOfOneFileShareOneGLTexture)
{
    useHeadlessDisplay();
    GLTestContext context(8, 8);
    const Rgba green{0, 255, 0, 255};
    auto first = std::make_unique<Texture>("a", "same.png");
    Texture second("b", "same.png");
    second.sharePictureOf(*first);
    first->upload(solidPicture(2, 2, green));
    const std::uint32_t shared = first->glName();
    EXPECT_EQ(second.glName(), shared);
    first.reset();
    ASSERT_EQ(sizeOf(shared), (std::pair{2, 2}));
    EXPECT_EQ(drawnTexels(second, context.width(), context.height()), solidTexels(2, 2, green));
    {
        Texture last(std::move(second));
        EXPECT_EQ(last.glName(), shared);
    }
    EXPECT_EQ(sizeOf(shared), Deleted);
}

// The loading picture outlives the player's window: its end must not need the context.
TEST(Texture, OutlivesItsContextQuietly)
{
    useHeadlessDisplay();
    std::optional<GLTestContext> context(std::in_place, 8, 8);
    Texture texture("t", "t.png");
    texture.upload(solidPicture(1, 1, {1, 2, 3, 255}));
    context.reset();
}

void fillWithPattern(const RenderTexture& texture)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < texture.height; ++y) {
        for (int x = 0; x < texture.width; ++x) {
            const Rgba colour = pattern(x, y);
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
    }
    texture.object().upload(texture.width, texture.height, 4, pixels.data());
}

bool allBlack(const RenderTexture& texture, const GLTestContext& context)
{
    const std::vector<std::uint8_t> pixels = drawnTexels(texture.object(), context.width(), context.height());
    return std::count(pixels.begin(), pixels.end(), 0) == static_cast<std::ptrdiff_t>(pixels.size());
}

} // namespace

// A render texture is cleared in bands of rows: with rows of an odd length and however many
// bands, it starts black and GL takes every band.
TEST(RenderTexture, StartsBlack)
{
    useHeadlessDisplay();
    GLTestContext context(320, 240);
    const struct {
        int width;
        int height;
    } cases[] = {{37, 5}, {300, 1100}, {301, 700}};
    for (const auto& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RenderTexture texture(size.width, size.height);
        EXPECT_TRUE(allBlack(texture, context));
    }
}

// A texture given back is handed to the next of its size, black again, and to no other size;
// without a stock it goes back to the driver.
TEST(RenderTextureStock, HandsBackTexturesOfTheSameSizeClearedToBlack)
{
    useHeadlessDisplay();
    GLTestContext context(16, 16);
    RenderTextureStock stock;
    std::uint32_t given = 0;
    {
        const RenderTexture first(8, 4, &stock);
        fillWithPattern(first);
        ASSERT_FALSE(allBlack(first, context));
        given = first.glName;
        EXPECT_EQ(stock.inUse(), 1u);
    }
    EXPECT_EQ(stock.spares(), 1u);
    EXPECT_EQ(sizeOf(given), (std::pair{8, 4}));
    {
        const RenderTexture otherSize(4, 8, &stock);
        EXPECT_NE(otherSize.glName, given);
        const RenderTexture sameSize(8, 4, &stock);
        EXPECT_EQ(sameSize.glName, given);
        EXPECT_TRUE(allBlack(sameSize, context));
        EXPECT_EQ(stock.spares(), 0u);
        EXPECT_EQ(stock.inUse(), 2u);
    }
    std::uint32_t plainName = 0;
    {
        const RenderTexture plain(8, 4);
        plainName = plain.glName;
    }
    EXPECT_EQ(sizeOf(plainName), Deleted);
}

// Prepared for reloads, every texture in use has a spare, and the ones in use hold what they held
// (black: nothing captured yet); a trim leaves as many spares as textures in use, and the
// stock's end deletes its spares.
TEST(RenderTextureStock, PreparesOneSpareForEachTextureInUseAndTrimsTheRest)
{
    useHeadlessDisplay();
    GLTestContext context(16, 16);
    std::vector<std::uint32_t> spareNames;
    {
        RenderTextureStock stock;
        std::vector<std::unique_ptr<RenderTexture>> playing;
        playing.push_back(std::make_unique<RenderTexture>(8, 8, &stock));
        playing.push_back(std::make_unique<RenderTexture>(8, 8, &stock));
        playing.push_back(std::make_unique<RenderTexture>(16, 4, &stock));
        stock.prepareForReloads();
        EXPECT_EQ(stock.spares(), 3u);
        EXPECT_EQ(stock.inUse(), 3u);
        for (const auto& texture : playing) {
            EXPECT_TRUE(allBlack(*texture, context));
        }

        // A reload that makes the same three anew, and one more, before the old ones go.
        std::vector<std::unique_ptr<RenderTexture>> staged;
        staged.push_back(std::make_unique<RenderTexture>(8, 8, &stock));
        staged.push_back(std::make_unique<RenderTexture>(8, 8, &stock));
        staged.push_back(std::make_unique<RenderTexture>(16, 4, &stock));
        staged.push_back(std::make_unique<RenderTexture>(16, 4, &stock));
        EXPECT_EQ(stock.spares(), 0u);
        playing = std::move(staged);
        EXPECT_EQ(stock.spares(), 3u);
        stock.trim();
        EXPECT_EQ(stock.spares(), 3u);

        // The next drops two of them.
        playing.resize(2);
        stock.trim();
        EXPECT_EQ(stock.inUse(), 2u);
        EXPECT_EQ(stock.spares(), 2u);
        playing.clear();
        for (int i = 0; i < 4; ++i) {
            const RenderTexture texture(i < 2 ? 8 : 16, i < 2 ? 8 : 4, &stock);
            spareNames.push_back(texture.glName);
        }
    }
    for (const std::uint32_t name : spareNames) {
        EXPECT_EQ(sizeOf(name), Deleted) << name;
    }
}
