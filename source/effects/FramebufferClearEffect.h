#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Color.h"

// Clears any of the colour, stencil and depth buffers.
class FramebufferClearEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    FramebufferClearEffect(EffectHeader header, bool clearColor, bool clearStencil, bool clearDepth, Color colorValue,
                           std::int32_t stencilValue, float depthValue);

    void render(std::uint32_t time) override;

    bool clearColor;
    bool clearStencil;
    bool clearDepth;
    // Only red, green and blue: the colour buffer's alpha is always cleared to 0.
    Color colorValue;
    std::int32_t stencilValue;
    float depthValue;
};
