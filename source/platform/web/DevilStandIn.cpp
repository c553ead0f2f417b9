// The DevIL calls of the picture decoder, answered by stb_image for the web build (see IL/il.h).
#include <IL/il.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma clang diagnostic pop

#include <cstdlib>
#include <map>

namespace {

// One decoded picture. pixels is owned here and is freed only through release.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::uint8_t* pixels = nullptr;
};

// Keyed by image name. ilGenImages hands out names from 1 upward, but operator[] on an unknown
// bound name (including 0) creates an empty entry.
std::map<ILuint, Image> images;
ILuint nextImage = 1;
ILuint bound = 0;

void release(Image& image)
{
    stbi_image_free(image.pixels);
    // Reset after freeing, so a later release frees a null pointer and leaves the sizes at zero.
    image = {};
}

ILenum formatOf(int channels)
{
    switch (channels) {
    case 1:
        return IL_LUMINANCE;
    case 2:
        return IL_LUMINANCE_ALPHA;
    case 3:
        return IL_RGB;
    default:
        return IL_RGBA;
    }
}

} // namespace

void ilInit() {}

void ilGenImages(ILint count, ILuint* out)
{
    for (ILint i = 0; i < count; ++i) {
        out[i] = nextImage++;
        // operator[] inserts an empty Image under the new name.
        images[out[i]];
    }
}

void ilBindImage(ILuint image) { bound = image; }

void ilDeleteImages(ILint count, const ILuint* which)
{
    for (ILint i = 0; i < count; ++i) {
        if (const auto found = images.find(which[i]); found != images.end()) {
            release(found->second);
            images.erase(found);
        }
    }
}

ILboolean ilLoadL(ILenum, const void* bytes, ILuint size)
{
    Image& image = images[bound];
    release(image);
    // Passing 0 keeps the file's own channel count. Only BMP and TGA decode, as set by the defines
    // above.
    image.pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &image.width,
                                         &image.height, &image.channels, 0);
    return image.pixels != nullptr ? IL_TRUE : IL_FALSE;
}

ILint ilGetInteger(ILenum mode)
{
    const Image& image = images[bound];
    switch (mode) {
    case IL_IMAGE_WIDTH:
        return image.width;
    case IL_IMAGE_HEIGHT:
        return image.height;
    case IL_IMAGE_BPP:
        return image.channels;
    case IL_IMAGE_SIZE_OF_DATA:
        // Tightly packed 8-bit channels. For example, a 64x32 RGB picture gives 64 * 32 * 3 = 6144
        // bytes.
        return image.width * image.height * image.channels;
    case IL_IMAGE_FORMAT:
        return static_cast<ILint>(formatOf(image.channels));
    case IL_IMAGE_TYPE:
        return static_cast<ILint>(IL_UNSIGNED_BYTE);
    case IL_IMAGE_ORIGIN:
        return static_cast<ILint>(IL_ORIGIN_UPPER_LEFT);
    default:
        return 0;
    }
}

// The map entry keeps owning this buffer until the next ilLoadL on that name or its deletion.
std::uint8_t* ilGetData() { return images[bound].pixels; }
