#pragma once

#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/OffscreenEffect.h"
#include "script/Curve.h"

// Adds copies of the captured picture zoomed ever further toward its centre, fading out,
// for a radial streak.
class BlurRadialEffect : public OffscreenEffect {
public:
    static const EffectDescriptor descriptor;

    BlurRadialEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY, Param times);

    void render(std::uint32_t time) override;
    void finish(std::uint32_t time) override;

    FrameCapture capture;
    // Number of copies, compared as a float: 2.5 draws three.
    Param times;
};
