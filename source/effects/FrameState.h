#pragma once

#include <cstdint>

#include "script/Color.h"

class Stage;

// What a viewport's width and height count in.
enum class ViewportMeasure {
    ScriptPixels, // the script's, scaled with the frame: a viewport effect
    FramePixels,  // the frame's own, as they are: a capture region
    WholeFrame,   // none: the frame's size as it is at each render
};

// Clears the flagged buffers. The clear values are set even when nothing is cleared, as later
// clears use them; the colour buffer's alpha is always cleared to 0, whatever colorValue's is.
void clearFrame(bool color, bool stencil, bool depth, const Color& colorValue, std::int32_t stencilValue,
                float depthValue);

// The viewport from (0, 0), width x height counted as `measure` says (ignored for WholeFrame).
void setViewport(const Stage& stage, std::int32_t width, std::int32_t height, ViewportMeasure measure);
// The frame's size as it is now.
void setWholeViewport(const Stage& stage);
void setFrameViewport(std::int32_t width, std::int32_t height);
void setScriptViewport(const Stage& stage, std::int32_t width, std::int32_t height);

// Clips to a rectangle of the script's pixels, its values truncated toward zero, and switches
// the scissor test on.
void setScissor(const Stage& stage, float x, float y, float width, float height);
