#pragma once

#include <cstdint>

#include "effects/Effect.h"
#include "effects/FrameCapture.h"
#include "script/DeclaredValues.h"

// Base of the effects that let the effects before them draw into a small capture region,
// copy it into a texture and draw that texture, transformed, over the whole window.
// The derived effect declares its FrameCapture(s), made with newCapture().
class OffscreenEffect : public Effect {
public:
    // Layer of sub-effects: never on the timeline.
    static constexpr std::int32_t SubEffectLayer = -1;
    // The largest capture texture side a script may ask for: at or below what llvmpipe and real
    // GPUs take (the GL's own maximum is checked again where the texture is made).
    static constexpr std::int32_t MostCaptureSide = 8192;
    // The script's capture region size; an empty one has nothing to copy.
    static constexpr KeySpec textureSizeXKey{"textureSizeX", ValueKind::Int, 1, MostCaptureSide};
    static constexpr KeySpec textureSizeYKey{"textureSizeY", ValueKind::Int, 1, MostCaptureSide};
    // Of the effects drawing their capture through a mesh: every cell is drawn each frame, and far
    // more than a window has pixels for only costs time.
    static constexpr std::int32_t MostCells = 256;

    OffscreenEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY);

    // Everything drawn after this in the frame lands in the capture region.
    void prepare(std::uint32_t time) override;

    // The script's sizes, or the frame's where a capture drawn smaller than the script's pixels
    // has less; also the capture region's.
    std::int32_t textureSizeX;
    std::int32_t textureSizeY;

protected:
    FrameCapture newCapture() const;
    // The viewport on the capture region.
    void useCaptureRegion() const;
    // The viewport on the whole frame as it is now, so that a window resized since still works.
    void useWholeWindow() const;
    // Black colour buffer, alpha 0; stencil and depth untouched, their clear values 0 and 1.
    static void clearToBlack();
    // The usual opening of render: copy the region, clear the buffer, back to the full window.
    void captureAndRestore(FrameCapture& capture) const;
    // The capture stretched over the whole window, opaque, through the current blending.
    void drawOverWindow(const FrameCapture& capture) const;
};
