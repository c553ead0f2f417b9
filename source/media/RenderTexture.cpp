#include "media/RenderTexture.h"

#include <GL/gl.h>

#include <vector>

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height)
    : width(width), height(height)
{
    // Four bytes a pixel: the same black texture as wider components, a quarter of the memory.
    std::vector<unsigned char> zeros(static_cast<std::size_t>(width > 0 ? width : 0) *
                                     static_cast<std::size_t>(height > 0 ? height : 0) * 4);
    GLuint name = 0;
    glGenTextures(1, &name);
    glName = name;
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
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
