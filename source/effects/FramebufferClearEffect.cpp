#include "effects/FramebufferClearEffect.h"

#include <utility>

#include "effects/FrameState.h"

FramebufferClearEffect::FramebufferClearEffect(EffectHeader header, bool clearColor, bool clearStencil, bool clearDepth,
                                               Color colorValue, std::int32_t stencilValue, float depthValue)
    : Effect(std::move(header)), clearColor(clearColor), clearStencil(clearStencil), clearDepth(clearDepth),
      colorValue(colorValue), stencilValue(stencilValue), depthValue(depthValue)
{
}

void FramebufferClearEffect::render(std::uint32_t)
{
    clearFrame(clearColor, clearStencil, clearDepth, colorValue, stencilValue, depthValue);
}
