#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/EffectDescriptor.h"
#include "effects/MeshDistortionEffect.h"

// The captured picture on a 3D grid whose inner vertices jump to new random offsets once
// per interval.
class DistortionStandardEffect : public MeshDistortionEffect {
public:
    static const EffectDescriptor descriptor;

    DistortionStandardEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                             std::int32_t numQuadsX, std::int32_t numQuadsY, Param interval, float aspectRatio,
                             Param heightRange, Param horizontalRange, Param verticalRange);

    void render(std::uint32_t time) override;

    // Spans of the random offsets in z, x and y.
    Param heightRange;
    Param horizontalRange;
    Param verticalRange;
    // One entry per grid vertex, at vertexIndex(gx, gy).
    std::vector<float> heightOffsets;
    std::vector<float> horizontalOffsets;
    std::vector<float> verticalOffsets;

    std::size_t vertexIndex(std::uint32_t gx, std::uint32_t gy) const
    {
        return static_cast<std::size_t>(gy) * (numQuadsX + 1) + gx;
    }

private:
    void newOffsets(float heightSpan, float horizontalSpan, float verticalSpan);
};
