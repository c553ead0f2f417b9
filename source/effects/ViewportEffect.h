#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"

// What a viewport's width and height count in.
enum class ViewportMeasure {
    ScriptPixels, // the script's, scaled with the frame: a viewport effect
    FramePixels,  // the frame's own, as they are: a capture region
    WholeFrame,   // none: the frame's size as it is at each render
};

// Points the viewport at the rectangle from (0, 0) of width x height pixels.
class ViewportEffect : public Effect {
public:
    ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height,
                   ViewportMeasure measure = ViewportMeasure::ScriptPixels);

    void render(std::uint32_t time) override;

    std::int32_t width;
    std::int32_t height;
    ViewportMeasure measure;
};
