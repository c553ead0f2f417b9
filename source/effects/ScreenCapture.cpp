#include "effects/ScreenCapture.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Stage.h"

ScreenCapture::ScreenCapture(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(std::move(header)),
      texture(std::make_unique<RenderTexture>(textureSizeX, textureSizeY,
                                              stage != nullptr ? stage->renderTextureStock() : nullptr))
{
}

void ScreenCapture::render(std::uint32_t)
{
    texture->bind();
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, texture->width, texture->height, 0);
}
