#pragma once

#include "effects/BitmapEffect.h"
#include "effects/EffectDescriptor.h"

// The square drawn once at opacity alpha.
class BitmapStandardEffect : public BitmapEffect {
public:
    static const EffectDescriptor descriptor;

    using BitmapEffect::BitmapEffect;

    void render(std::uint32_t time) override;
};
