#include "media/RenderTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace {

// Zeros go up in bands from one small buffer kept for good. A whole texture's worth of fresh
// memory costs page faults that a reload, which makes textures between frames, would feel.
constexpr std::size_t ZeroBandBytes = 256 * 1024;

void clearToBlack(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    static const std::vector<unsigned char> zeros(ZeroBandBytes);
    // Room for the widest row padding any unpack alignment asks for.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 + 8;
    const auto bandRows = static_cast<std::int32_t>(std::max<std::size_t>(1, ZeroBandBytes / rowBytes));
    for (std::int32_t top = 0; top < height; top += bandRows) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, width, std::min(bandRows, height - top), GL_RGBA,
                        GL_UNSIGNED_BYTE, zeros.data());
    }
}

} // namespace

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height)
    : width(width), height(height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glName = name;
    glBindTexture(GL_TEXTURE_2D, glName);
    // Four bytes a pixel: the same black texture as wider components, a quarter of the memory.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    clearToBlack(width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

RenderTexture::~RenderTexture()
{
    const GLuint name = glName;
    glDeleteTextures(1, &name);
}

void RenderTexture::bind() const
{
    glBindTexture(GL_TEXTURE_2D, glName);
}
