#pragma once

#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/IntervalPhase.h"
#include "effects/OffscreenEffect.h"
#include "script/Curve.h"

// Shows a trail image that mixes in the newest scene once per interval and stays frozen
// in between.
class BlurMotionEffect : public OffscreenEffect {
public:
    static const EffectDescriptor descriptor;

    BlurMotionEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY, Param interval,
                     float newAlpha);

    void render(std::uint32_t time) override;

    FrameCapture captureScene;
    // What the window shows; starts black.
    FrameCapture captureTrail;
    // Weight of the old trail when it is refreshed.
    float newAlpha;
    // Milliseconds between refreshes.
    Param interval;
    IntervalPhase timing;
};
