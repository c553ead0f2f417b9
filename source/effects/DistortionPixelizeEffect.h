#pragma once

#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/OffscreenEffect.h"
#include "effects/Stage.h"

// The captured picture as a grid of flat-coloured cells, each the colour at its lower-left
// corner. The cell size follows the window's size.
class DistortionPixelizeEffect : public OffscreenEffect {
public:
    static const EffectDescriptor descriptor;

    DistortionPixelizeEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                             std::int32_t meshSizeX, std::int32_t meshSizeY);

    void render(std::uint32_t time) override;

    FrameCapture capture;
    // Cells across and up; a negative count is taken as 0.
    std::uint32_t meshSizeX;
    std::uint32_t meshSizeY;
    // Whole window pixels per cell, so a remainder strip at the right and top stays uncovered.
    float cellWidth;
    float cellHeight;
    float texStepS;
    float texStepT;

private:
    void fitCells(const WindowSize& window);
};
