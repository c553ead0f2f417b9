#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/MeshDistortionEffect.h"

// The captured picture on a 3D grid whose vertex depths follow a water surface: once per
// interval drops fall on random grid points and the ripples spread and fade.
class DistortionWaterEffect : public MeshDistortionEffect {
public:
    static const EffectDescriptor descriptor;

    // Vertices per side of the height buffers: at most 64 quads across or up.
    static constexpr std::uint32_t MaxVertices = 65;
    using HeightField = std::array<std::array<float, MaxVertices>, MaxVertices>;

    // Counts above 64 are taken as 64.
    DistortionWaterEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                          std::int32_t numQuadsX, std::int32_t numQuadsY, Param numGenerators, Param generatorsHeight,
                          Param damping, Param interval, float aspectRatio);

    // Leaves the scissor test disabled.
    void render(std::uint32_t time) override;
    // One simulation step: drops into heights[current], the wave into heights[previous],
    // then the two swap roles.
    void step(std::uint32_t time);

    // Drops per step, truncated.
    Param numGenerators;
    // Height a drop sets.
    Param generatorsHeight;
    // Fraction of each new height removed per step.
    Param damping;
    // [buffer][gx][gy]; the border stays 0.
    std::array<HeightField, 2> heights{};
    // Read by the next step and dropped into.
    std::uint32_t current = 0;
    // Overwritten by the next step; the one drawn.
    std::uint32_t previous = 1;

private:
    void dropGenerators(HeightField& surface, std::uint32_t time) const;
    void spreadWave(const HeightField& newer, HeightField& older, float fade) const;
};
