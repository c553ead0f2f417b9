#include "media/Texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "media/PictureDecoder.h"

#include "platform/MessageBox.h"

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
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

struct Texture::GLObject {
    GLObject() = default;
    ~GLObject() { replace(0); }
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    void replace(GLuint newName)
    {
        if (name != 0) {
            glDeleteTextures(1, &name);
        }
        name = newName;
    }

    GLuint name = 0;
};

Texture::Texture(std::string name, std::string file)
    : name(std::move(name)), file(std::move(file)), object(std::make_shared<GLObject>())
{
}

Texture::~Texture() = default;
Texture::Texture(Texture&& other) noexcept = default;
Texture& Texture::operator=(Texture&& other) noexcept = default;

std::uint32_t Texture::glName() const
{
    return object ? object->name : 0;
}

void Texture::sharePictureOf(const Texture& other)
{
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
    turnUpsideDown(*picture);
    upload(*picture);
    return true;
}

void Texture::upload(const DecodedPicture& picture)
{
    const GLenum format = picture.channels == 4 ? GL_RGBA : GL_RGB;

    if (!object) {
        object = std::make_shared<GLObject>();
    }
    object->replace(0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    object->replace(texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The rows are packed tightly; with GL's default 4-byte row alignment an RGB image
    // whose width is not a multiple of 4 would be read skewed and past its end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), picture.width, picture.height, 0, format,
                 GL_UNSIGNED_BYTE, picture.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void Texture::bind() const
{
    glBindTexture(GL_TEXTURE_2D, glName());
}
