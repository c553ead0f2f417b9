/*
 * Turns a picture file's bytes into a GL texture. decode checks the file and its channel count and
 * reports any refusal in a message box, and upload replaces the texture's GL object. The object
 * sits in a shared holder, so textures made to share a picture all see whatever object any of them
 * uploaded last.
 */
#include "media/Texture.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "media/PictureDecoder.h"

#include "platform/MessageBox.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"

namespace {

void reportChannels(const std::string& file, int channels)
{
    platform::showMessage("Vidoze Roziva 1.5", "Invalid number of texture channels.\n\"" + file + "\"",
                          platform::MessageIcon::Exclamation);
    std::fprintf(stderr, "demoplayer: %s: %d %s per pixel, where 3 (RGB) or 4 (RGBA) are needed\n", file.c_str(),
                 channels, channels == 1 ? "byte" : "bytes");
}

bool reportUnreadable(const std::string& file, const std::string& reason)
{
    platform::showMessage("ERROR", "Cannot read the picture file \"" + file + "\": " + reason,
                          platform::MessageIcon::Exclamation);
    return false;
}

} // namespace

int largestTextureSide()
{
    return render::current().largestTextureSide();
}

// The holder exists from the start, empty, so sharePictureOf can share it before either texture
// has a picture.
Texture::Texture(std::string name, std::string file)
    : name(std::move(name)), file(std::move(file)), object(std::make_shared<std::unique_ptr<render::TextureObject>>())
{
}

Texture::~Texture() = default;
Texture::Texture(Texture&& other) noexcept = default;
Texture& Texture::operator=(Texture&& other) noexcept = default;

std::uint32_t Texture::glName() const
{
    // A moved-from texture has no holder and an unloaded one has an empty holder; both give 0.
    return object && *object ? (*object)->name() : 0;
}

void Texture::sharePictureOf(const Texture& other)
{
    // The whole holder is shared, not the object, so a later upload by either texture reaches
    // both.
    object = other.object;
}

std::optional<DecodedPicture> Texture::decode(const unsigned char* buffer, std::size_t size, int maxSide) const
{
    std::string reason;
    std::optional<DecodedPicture> picture = decodePicture({buffer, size}, maxSide, reason);
    if (!picture) {
        reportUnreadable(file, reason);
        return std::nullopt;
    }
    if (picture->channels != 3 && picture->channels != 4) {
        reportChannels(file, picture->channels);
        return std::nullopt;
    }
    return picture;
}

bool Texture::load(const unsigned char* buffer, std::size_t size)
{
    std::optional<DecodedPicture> picture = decode(buffer, size, largestTextureSide());
    if (!picture) {
        return false;
    }
    // GL takes rows bottom first, so the decoded rows are turned before they go up.
    turnUpsideDown(*picture);
    upload(*picture);
    return true;
}

void Texture::upload(const DecodedPicture& picture)
{
    // A moved-from texture lost its holder; a fresh one lets it take a picture again.
    if (!object) {
        object = std::make_shared<std::unique_ptr<render::TextureObject>>();
    }
    // The old object is deleted before the new one is made, so the two never exist at once.
    object->reset();
    *object = std::make_unique<render::TextureObject>();
    render::TextureObject& texture = **object;
    texture.upload(picture.width, picture.height, picture.channels, picture.pixels.data());
    texture.setFilter(render::Filter::Linear);
    texture.setWrap(render::Wrap::Repeat);
}

void Texture::bind() const
{
    render::current().bindTexture(glName());
}

render::TextureObject* Texture::textureObject() const
{
    return object ? object->get() : nullptr;
}
