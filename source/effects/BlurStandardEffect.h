#pragma once

#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/OffscreenEffect.h"
#include "script/Curve.h"

// Blurs the captured picture by rounds of faint shifted copies, recapturing after each pass.
class BlurStandardEffect : public OffscreenEffect {
public:
    static const EffectDescriptor descriptor;

    BlurStandardEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY, Param times,
                       Param displacement);

    void prepare(std::uint32_t time) override;
    // Leaves the scissor test disabled.
    void render(std::uint32_t time) override;

    FrameCapture capture;
    Param times;
    // Shift of the faint copy, in texture pixels.
    Param displacement;

private:
    void pass(float dx, float dy) const;
};
