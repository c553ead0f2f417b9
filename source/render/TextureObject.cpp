#include "render/TextureObject.h"

#include <algorithm>
#include <vector>

#include "render/Backend.h"
#include "render/GLHeaders.h"

namespace render {

namespace {

// Binds the texture on unit 0 for a moment, putting back what the renderer had there.
class Bound {
public:
    explicit Bound(std::uint32_t texture)
    {
        Backend::current().flush();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~Bound() { glBindTexture(GL_TEXTURE_2D, Backend::current().boundTexture(0)); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
};

// Zeros go up in bands from one small buffer kept for good: a whole texture's worth of fresh
// memory costs page faults that a reload, which makes textures between frames, would feel.
constexpr std::size_t ZeroBandBytes = 256 * 1024;

void uploadBlack(int width, int height)
{
    static const std::vector<unsigned char> zeros(ZeroBandBytes);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, ZeroBandBytes / rowBytes));
    for (int top = 0; top < height; top += bandRows) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, width, std::min(bandRows, height - top), GL_RGBA, GL_UNSIGNED_BYTE,
                        zeros.data());
    }
}

} // namespace

TextureObject::TextureObject()
{
    GLuint made = 0;
    glGenTextures(1, &made);
    glName = made;
}

TextureObject::~TextureObject()
{
    // Without a renderer the context has gone, and its objects with it.
    Backend* backend = Backend::find();
    if (backend == nullptr) {
        return;
    }
    backend->textureSizes.erase(glName);
    const GLuint name = glName;
    glDeleteTextures(1, &name);
}

void TextureObject::upload(int width, int height, int channels, const std::uint8_t* pixels)
{
    const Bound bound(glName);
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    const GLint internal = channels == 4 ? GL_RGBA8 : GL_RGB8;
    // Rows are packed tightly: with GL's 4-byte row alignment an RGB picture whose width is not
    // a multiple of 4 would be read skewed and past its end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels == nullptr && channels == 4 ? nullptr : pixels);
    if (pixels == nullptr && channels == 4 && width > 0 && height > 0) {
        uploadBlack(width, height);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL's own defaults would ask for mipmaps no one makes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    sideX = width;
    sideY = height;
    channelCount = channels;
    Backend::current().textureSizes[glName] = {width, height};
}

void TextureObject::setFilter(Filter filter)
{
    const Bound bound(glName);
    const GLint mode = filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
}

void TextureObject::setWrap(Wrap wrap)
{
    const Bound bound(glName);
    const GLint mode = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void TextureObject::copyFromFrame(int x, int y, int width, int height)
{
    const Bound bound(glName);
    const int copiedX = std::min(width, sideX);
    const int copiedY = std::min(height, sideY);
    if (copiedX <= 0 || copiedY <= 0) {
        return;
    }
    if (!Backend::current().isEmbedded() || channelCount == 3) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, copiedX, copiedY);
        return;
    }
    // GLES copies into an RGBA texture only from a frame with alpha: blit through a frame
    // buffer that shows the texture instead, which takes alpha as 1 as the desktop copy does.
    Backend::current().blitFrameInto(glName, x, y, copiedX, copiedY);
}

} // namespace render
