#pragma once

#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/OffscreenEffect.h"
#include "script/Curve.h"

// Mixes the picture drawn before it with the picture drawn after it; composites in finish.
class FadeCrossfadeEffect : public OffscreenEffect {
public:
    static const EffectDescriptor descriptor;

    FadeCrossfadeEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY, Param alpha);

    void render(std::uint32_t time) override;
    void finish(std::uint32_t time) override;

    FrameCapture captureBefore;
    FrameCapture captureAfter;
    // Weight of the picture drawn before the crossfade.
    Param alpha;
};
