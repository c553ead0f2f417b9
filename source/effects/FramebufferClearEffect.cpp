/*
 * On each render, clears whichever of the colour, stencil and depth buffers the script flags,
 * using the values it gives. depthValue is written in the script as an integer and converted to
 * float when the effect is made. The other values pass unchanged to clearFrame.
 */
#include "effects/FramebufferClearEffect.h"

#include <memory>
#include <utility>

#include "effects/FrameState.h"

namespace {

// depthValue is an Int key, so the script writes a whole number such as 1.
constexpr KeySpec keys[] = {
    {"clearColor", ValueKind::Bool},   {"clearStencil", ValueKind::Bool}, {"clearDepth", ValueKind::Bool},
    {"colorValue", ValueKind::Colour}, {"stencilValue", ValueKind::Int},  {"depthValue", ValueKind::Int},
};

} // namespace

constinit const EffectDescriptor FramebufferClearEffect::descriptor{
    .type = {.keyword = "framebuffer_clear", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<FramebufferClearEffect>(
            std::move(header), values.flag("clearColor"), values.flag("clearStencil"), values.flag("clearDepth"),
            values.color("colorValue"), values.integer("stencilValue"), static_cast<float>(values.integer("depthValue")));
    },
};

FramebufferClearEffect::FramebufferClearEffect(EffectHeader header, bool clearColor, bool clearStencil, bool clearDepth,
                                               Color colorValue, std::int32_t stencilValue, float depthValue)
    : Effect(std::move(header)), clearColor(clearColor), clearStencil(clearStencil), clearDepth(clearDepth),
      colorValue(colorValue), stencilValue(stencilValue), depthValue(depthValue)
{
}

// time is not read, so every render clears the same way.
void FramebufferClearEffect::render(std::uint32_t)
{
    clearFrame(clearColor, clearStencil, clearDepth, colorValue, stencilValue, depthValue);
}
