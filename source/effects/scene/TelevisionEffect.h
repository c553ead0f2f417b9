#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Curve.h"

// Scan lines: black bands two pixels high every four pixels, blended over the frame.
class TelevisionEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    TelevisionEffect(EffectHeader header, Param alpha);

    void render(std::uint32_t time) override;

    Param alpha;
};
