#pragma once

#include <cstdint>

#include "effects/Effect.h"
#include "effects/FrameCapture.h"

// A FrameCapture on the timeline: each render captures.
class ScreenCapture : public Effect {
public:
    ScreenCapture(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY);

    void render(std::uint32_t time) override;
    // Binds the texture without capturing.
    void bind() const { frame.bind(); }

    FrameCapture frame;
};
