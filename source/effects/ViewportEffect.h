#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "effects/FrameState.h"

// Points the viewport at the rectangle from (0, 0) of width x height pixels.
class ViewportEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height,
                   ViewportMeasure measure = ViewportMeasure::ScriptPixels);

    void render(std::uint32_t time) override;

    std::int32_t width;
    std::int32_t height;
    ViewportMeasure measure;
};
