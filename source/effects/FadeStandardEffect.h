#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Color.h"
#include "script/Curve.h"

// A flat colour of animated opacity over everything drawn before it.
class FadeStandardEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    FadeStandardEffect(EffectHeader header, Color fadeColor, Param alpha);

    // Leaves the blend function at (One, One).
    void render(std::uint32_t time) override;

    Param alpha;
    // Its own alpha is not used.
    Color fadeColor;
};
