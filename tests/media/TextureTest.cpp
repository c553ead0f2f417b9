#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/DataSource.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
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

// The texture as GL holds it, bottom row first, RGBA.
std::vector<std::uint8_t> texels(GLuint name, int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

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
    // The player's context keeps GL's default row alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const ImageCase& image = GetParam();
    const auto path = folder / image.file;
    writeImage(path, image.width, image.height, image.channels, pattern);
    std::string reason;
    const auto data = readDataFile(path.string(), false, &reason);
    ASSERT_TRUE(data) << reason;

    Texture texture("t", path.string());
    ASSERT_TRUE(texture.load(data->data(), data->size));
    EXPECT_EQ(texels(texture.glName(), image.width, image.height), expectedTexels(image.width, image.height, image.channels));

    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);
    const std::pair<GLenum, GLint> parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                   {GL_TEXTURE_WRAP_S, GL_REPEAT},      {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for (const auto& [parameter, expected] : parameters) {
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        EXPECT_EQ(value, expected) << parameter;
    }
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
    GLuint first = 0;
    GLuint second = 0;
    {
        Texture texture("t", "t.png");
        texture.upload(solidPicture(2, 2, red));
        first = texture.glName();
        ASSERT_EQ(glIsTexture(first), GL_TRUE);

        texture.upload(solidPicture(4, 1, blue));
        second = texture.glName();
        // A name GL hands out again was free, so the first object is gone either way.
        EXPECT_TRUE(second == first || glIsTexture(first) == GL_FALSE);
        EXPECT_EQ(texels(second, 4, 1), solidTexels(4, 1, blue));

        Texture moved(std::move(texture));
        EXPECT_EQ(texture.glName(), 0u);
        EXPECT_EQ(moved.glName(), second);

        Texture replaced("r", "r.png");
        replaced.upload(solidPicture(1, 1, red));
        const GLuint replacedName = replaced.glName();
        replaced = std::move(moved);
        EXPECT_EQ(replaced.glName(), second);
        EXPECT_EQ(replaced.name, "t");
        EXPECT_EQ(glIsTexture(replacedName), GL_FALSE);
    }
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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
    const GLuint shared = first->glName();
    EXPECT_EQ(second.glName(), shared);
    first.reset();
    ASSERT_EQ(glIsTexture(shared), GL_TRUE);
    EXPECT_EQ(texels(second.glName(), 2, 2), solidTexels(2, 2, green));
    {
        Texture last(std::move(second));
        EXPECT_EQ(last.glName(), shared);
    }
    EXPECT_EQ(glIsTexture(shared), GL_FALSE);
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

} // namespace

// A render texture is cleared in bands of rows: whatever the row alignment and however many
// bands, it starts black and GL takes every band.
TEST(RenderTexture, StartsBlack)
{
    useHeadlessDisplay();
    GLTestContext context(16, 16);
    const struct {
        int width;
        int height;
        int alignment;
    } cases[] = {{37, 5, 1}, {37, 5, 8}, {300, 1100, 4}, {301, 700, 8}};
    for (const auto& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " aligned to " +
                     std::to_string(size.alignment));
        glPixelStorei(GL_UNPACK_ALIGNMENT, size.alignment);
        const RenderTexture texture(size.width, size.height);
        const std::vector<std::uint8_t> pixels = texels(texture.glName, size.width, size.height);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<std::ptrdiff_t>(pixels.size()));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

namespace {

void fillWithPattern(const RenderTexture& texture)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < texture.height; ++y) {
        for (int x = 0; x < texture.width; ++x) {
            const Rgba colour = pattern(x, y);
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
    }
    texture.bind();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

bool allBlack(const RenderTexture& texture)
{
    const std::vector<std::uint8_t> pixels = texels(texture.glName, texture.width, texture.height);
    return std::count(pixels.begin(), pixels.end(), 0) == static_cast<std::ptrdiff_t>(pixels.size());
}

} // namespace

// A texture given back is handed to the next of its size, black again, and to no other size;
// without a stock it goes back to the driver.
TEST(RenderTextureStock, HandsBackTexturesOfTheSameSizeClearedToBlack)
{
    useHeadlessDisplay();
    GLTestContext context(16, 16);
    RenderTextureStock stock;
    GLuint given = 0;
    {
        const RenderTexture first(8, 4, &stock);
        fillWithPattern(first);
        ASSERT_FALSE(allBlack(first));
        given = first.glName;
        EXPECT_EQ(stock.inUse(), 1u);
    }
    EXPECT_EQ(stock.spares(), 1u);
    EXPECT_EQ(glIsTexture(given), GL_TRUE);
    {
        const RenderTexture otherSize(4, 8, &stock);
        EXPECT_NE(otherSize.glName, given);
        const RenderTexture sameSize(8, 4, &stock);
        EXPECT_EQ(sameSize.glName, given);
        EXPECT_TRUE(allBlack(sameSize));
        EXPECT_EQ(stock.spares(), 0u);
        EXPECT_EQ(stock.inUse(), 2u);
    }
    GLuint plainName = 0;
    {
        const RenderTexture plain(8, 4);
        plainName = plain.glName;
    }
    EXPECT_EQ(glIsTexture(plainName), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Prepared for reloads, every texture in use has a spare, and the ones in use hold what they held
// (black: nothing captured yet); a trim leaves as many spares as textures in use, and the
// stock's end deletes its spares.
TEST(RenderTextureStock, PreparesOneSpareForEachTextureInUseAndTrimsTheRest)
{
    useHeadlessDisplay();
    GLTestContext context(16, 16);
    std::vector<GLuint> spareNames;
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
            EXPECT_TRUE(allBlack(*texture));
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
    for (const GLuint name : spareNames) {
        EXPECT_EQ(glIsTexture(name), GL_FALSE) << name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
