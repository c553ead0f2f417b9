#pragma once

#include "effects/BitmapEffect.h"

// The square drawn once at opacity alpha.
class BitmapStandardEffect : public BitmapEffect {
public:
    using BitmapEffect::BitmapEffect;

    void render(std::uint32_t time) override;
};
