#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/FramebufferClearEffect.h"
#include "effects/ScreenCapture.h"
#include "effects/ViewportEffect.h"

// Base of the effects that let the effects before them draw into a small capture region,
// copy it into a texture and draw that texture, transformed, over the whole window.
// The derived effect declares its ScreenCapture(s), made with newCapture().
class OffscreenEffect : public Effect {
public:
    // Layer of sub-effects: never on the timeline.
    static constexpr std::int32_t SubEffectLayer = -1;

    OffscreenEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY);

    // Everything drawn after this in the frame lands in the capture region.
    void prepare(std::uint32_t time) override;

    ViewportEffect smallViewport;
    // The whole frame as it is when it renders, so that a window resized since still works.
    ViewportEffect windowViewport;
    // Black colour buffer, alpha 0; stencil and depth untouched.
    FramebufferClearEffect captureClear;
    // The script's sizes, or the frame's where a capture drawn smaller than the script's pixels
    // has less.
    std::int32_t textureSizeX;
    std::int32_t textureSizeY;

protected:
    ScreenCapture newCapture() const;
    // Unnamed, on this effect's stage and interval, in SubEffectLayer.
    EffectHeader subEffectHeader() const;
    // The usual opening of render: copy the region, clear the buffer, back to the full window.
    void captureAndRestore(ScreenCapture& capture, std::uint32_t time);
};
