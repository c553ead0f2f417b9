#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "effects/IntervalPhase.h"
#include "script/Color.h"
#include "script/Curve.h"

// A full-screen flame: an 80 x 60 heat grid that rises and cools once per interval, shown
// through a fixed colour ramp as one blended quad per cell.
class FireEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    static constexpr std::uint32_t gridWidth = 80;
    static constexpr std::uint32_t gridHeight = 60;
    static constexpr std::size_t cellCount = gridWidth * gridHeight;

    FireEffect(EffectHeader header, Param interval);

    void render(std::uint32_t time) override;

    // One simulation step: rise and cool, new fuel, smoothing, swap.
    void step();
    // The heat shown at column x, row y (row 0 at the bottom).
    std::int32_t displayHeat(std::uint32_t x, std::uint32_t y) const;
    // Palette index for a heat value: 254 - heat, clamped to 0..254.
    static std::uint32_t paletteIndex(std::int32_t heat);

    static const std::array<Color, 256> palette;

    std::uint32_t width = gridWidth;
    std::uint32_t height = gridHeight;
    std::array<std::int32_t, cellCount> bufferA{};
    std::array<std::int32_t, cellCount> bufferB{};
    std::int32_t* current = bufferA.data();
    std::int32_t* display = bufferB.data();
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    Param interval;
    IntervalPhase intervalPhase;

private:
    void drawGrid() const;
};
