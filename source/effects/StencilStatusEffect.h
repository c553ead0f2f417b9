#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"

// Switches the scissor test on or off for the effects after it; no stencil state is touched.
class StencilStatusEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    StencilStatusEffect(EffectHeader header, bool scissor);

    void render(std::uint32_t time) override;

    bool scissor;
};
