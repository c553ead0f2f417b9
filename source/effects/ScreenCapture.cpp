#include "effects/ScreenCapture.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Stage.h"

ScreenCapture::ScreenCapture(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                             std::int32_t layer, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(stage, std::move(name), begin, end, layer),
      texture(std::make_unique<RenderTexture>(textureSizeX, textureSizeY,
                                              stage != nullptr ? stage->renderTextureStock() : nullptr))
{
}

void ScreenCapture::render(std::uint32_t)
{
    texture->bind();
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, texture->width, texture->height, 0);
}
