/*
 * Puts a FrameCapture on the timeline. It takes the stage's texture stock, or null when there is
 * no stage.
 */
#include "effects/ScreenCapture.h"

#include <utility>

#include "effects/Stage.h"

ScreenCapture::ScreenCapture(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(std::move(header)),
      frame(textureSizeX, textureSizeY, stage != nullptr ? stage->renderTextureStock() : nullptr)
{
}

void ScreenCapture::render(std::uint32_t)
{
    frame.capture();
}
