#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Curve.h"

// Clips everything drawn after it to an animated rectangle of the script's pixels.
class ScissorEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    ScissorEffect(EffectHeader header, Param x, Param y, Param width, Param height);

    void render(std::uint32_t time) override;

    Param x;
    Param y;
    Param width;
    Param height;
};
