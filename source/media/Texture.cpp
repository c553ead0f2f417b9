#include "media/Texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>
#include <utility>

#include "platform/MessageBox.h"

namespace {

// DevIL hands the colours back in the order the file holds them: most formats give RGB(A),
// but BMP and TGA give BGR(A), and uploading those as RGB would swap red and blue.
GLenum uploadFormat(ILint channels, ILint ilFormat)
{
    if (channels == 4) {
        return ilFormat == IL_BGRA ? GL_BGRA : GL_RGBA;
    }
    return ilFormat == IL_BGR ? GL_BGR : GL_RGB;
}

void reportChannels(const std::string& file, ILint channels)
{
    platform::showMessage("Vidoze Roziva 1.5", "Invalid number of texture channels.", platform::MessageIcon::Exclamation);
    std::fprintf(stderr, "demoplayer: %s: %d bytes per pixel, where 3 (RGB) or 4 (RGBA) are needed\n", file.c_str(),
                 static_cast<int>(channels));
}

} // namespace

Texture::Texture(std::string name, std::string file) : name(std::move(name)), file(std::move(file)) {}

bool Texture::load(const unsigned char* buffer, std::size_t size)
{
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilLoadL(IL_TYPE_UNKNOWN, buffer, static_cast<ILuint>(size));
    // Rows go to GL bottom row first. Most decoders give them top first and are flipped;
    // BMP and TGA already come bottom first, and flipping them would turn them upside down.
    if (ilGetInteger(IL_IMAGE_ORIGIN) != IL_ORIGIN_LOWER_LEFT) {
        iluFlipImage();
    }
    const ILubyte* pixels = ilGetData();
    const ILint channels = ilGetInteger(IL_IMAGE_BPP);
    if (channels != 3 && channels != 4) {
        ilDeleteImages(1, &image);
        reportChannels(file, channels);
        return false;
    }
    const GLenum format = uploadFormat(channels, ilGetInteger(IL_IMAGE_FORMAT));
    const GLint internalFormat = channels == 4 ? GL_RGBA : GL_RGB;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glName = texture;
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // DevIL's rows are packed tightly; with GL's default 4-byte row alignment an RGB image
    // whose width is not a multiple of 4 would be read skewed and past its end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT), 0,
                 format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    ilDeleteImages(1, &image);
    return true;
}

void Texture::bind() const
{
    glBindTexture(GL_TEXTURE_2D, glName);
}
