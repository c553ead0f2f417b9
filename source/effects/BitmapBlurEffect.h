#pragma once

#include <cstdint>
#include <string>

#include "effects/BitmapEffect.h"
#include "effects/EffectDescriptor.h"

// Faint copies of the square, stretched a little more at every step, that smear it sideways
// and up and down; the unstretched middle builds up opacity.
class BitmapBlurEffect : public BitmapEffect {
public:
    static const EffectDescriptor descriptor;

    BitmapBlurEffect(EffectHeader header, Texture* texture, Param x, Param y, Param z, Param width, Param height,
                     Param angleX, Param angleY, Param angleZ, Param alpha, Param times, Param displacementX,
                     Param displacementY);

    void render(std::uint32_t time) override;

    Param times;
    // Stretch per step on each side, in the square's units; exactly -1 switches a direction off.
    Param displacementX;
    Param displacementY;
};
