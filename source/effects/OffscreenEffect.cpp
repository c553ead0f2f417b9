#include "effects/OffscreenEffect.h"

#include <utility>

#include "effects/ScreenSpace.h"
#include "effects/Stage.h"

OffscreenEffect::OffscreenEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(std::move(header)),
      smallViewport(subEffectHeader(), captureSide(textureSizeX, stage->windowSize().width, stage->scriptScale()),
                    captureSide(textureSizeY, stage->windowSize().height, stage->scriptScale()),
                    ViewportMeasure::FramePixels),
      windowViewport(subEffectHeader(), stage->windowSize().width, stage->windowSize().height,
                     ViewportMeasure::WholeFrame),
      captureClear(subEffectHeader(), true, false, false, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f),
      textureSizeX(smallViewport.width), textureSizeY(smallViewport.height)
{
}

void OffscreenEffect::prepare(std::uint32_t time)
{
    smallViewport.render(time);
}

ScreenCapture OffscreenEffect::newCapture() const
{
    return ScreenCapture(subEffectHeader(), textureSizeX, textureSizeY);
}

EffectHeader OffscreenEffect::subEffectHeader() const
{
    return {stage, {}, begin, end, SubEffectLayer};
}

void OffscreenEffect::captureAndRestore(ScreenCapture& capture, std::uint32_t time)
{
    capture.render(time);
    captureClear.render(time);
    windowViewport.render(time);
}
