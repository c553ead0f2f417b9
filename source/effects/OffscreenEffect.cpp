#include "effects/OffscreenEffect.h"

#include <utility>

#include "effects/ScreenSpace.h"

OffscreenEffect::OffscreenEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                                 std::int32_t layer, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(stage, std::move(name), begin, end, layer),
      smallViewport(stage, {}, begin, end, SubEffectLayer, textureSizeX, textureSizeY),
      windowViewport(stage, {}, begin, end, SubEffectLayer, stage->windowSize().width,
                     stage->windowSize().height),
      captureClear(stage, {}, begin, end, SubEffectLayer, true, false, false, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f),
      textureSizeX(textureSizeX), textureSizeY(textureSizeY)
{
}

void OffscreenEffect::prepare(std::uint32_t time)
{
    smallViewport.render(time);
}

ScreenCapture OffscreenEffect::newCapture() const
{
    return ScreenCapture(stage, {}, begin, end, SubEffectLayer, textureSizeX, textureSizeY);
}

void OffscreenEffect::captureAndRestore(ScreenCapture& capture, std::uint32_t time)
{
    capture.render(time);
    captureClear.render(time);
    windowViewport.render(time);
}
