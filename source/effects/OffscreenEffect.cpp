#include "effects/OffscreenEffect.h"

#include <utility>

#include "effects/ScreenSpace.h"

OffscreenEffect::OffscreenEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end,
                                 std::int32_t layer, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(owner, std::move(name), begin, end, layer),
      smallViewport(owner, {}, begin, end, SubEffectLayer, textureSizeX, textureSizeY),
      windowViewport(owner, {}, begin, end, SubEffectLayer, currentWindowSize(owner).width,
                     currentWindowSize(owner).height),
      captureClear(owner, {}, begin, end, SubEffectLayer, true, false, false, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f),
      textureSizeX(textureSizeX), textureSizeY(textureSizeY)
{
}

void OffscreenEffect::prepare(std::uint32_t time)
{
    smallViewport.render(time);
}

ScreenCapture OffscreenEffect::newCapture() const
{
    return ScreenCapture(owner, {}, begin, end, SubEffectLayer, textureSizeX, textureSizeY);
}

void OffscreenEffect::captureAndRestore(ScreenCapture& capture, std::uint32_t time)
{
    capture.render(time);
    captureClear.render(time);
    windowViewport.render(time);
}
