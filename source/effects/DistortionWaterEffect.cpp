#include "effects/DistortionWaterEffect.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "effects/Conversions.h"
#include "effects/Random.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
    // The height fields hold 65 x 65 vertices, and drops land at random inside the border.
    {"numQuadsX", ValueKind::Int, 2, 64},
    {"numQuadsY", ValueKind::Int, 2, 64},
    {"numGenerators", ValueKind::Param},
    {"generatorsHeight", ValueKind::Param},
    {"damping", ValueKind::Param},
    {"interval", ValueKind::Param},
    {"aspectRatio", ValueKind::Float},
};

constexpr std::int32_t MaxQuads = DistortionWaterEffect::MaxVertices - 1;

} // namespace

constinit const EffectDescriptor DistortionWaterEffect::descriptor{
    .type = {.keyword = "distortion_water", .keys = keys},
    // Its height fields carry the waves of earlier renders, and it draws random numbers when made.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<DistortionWaterEffect>(
            std::move(header), values.integer("textureSizeX"), values.integer("textureSizeY"),
            values.integer("numQuadsX"), values.integer("numQuadsY"), values.param("numGenerators"),
            values.param("generatorsHeight"), values.param("damping"), values.param("interval"),
            values.real("aspectRatio"));
    },
};

DistortionWaterEffect::DistortionWaterEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                             std::int32_t numQuadsX, std::int32_t numQuadsY, Param numGenerators,
                                             Param generatorsHeight, Param damping, Param interval, float aspectRatio)
    : MeshDistortionEffect(std::move(header), textureSizeX, textureSizeY, std::min(numQuadsX, MaxQuads),
                           std::min(numQuadsY, MaxQuads), std::move(interval), aspectRatio),
      numGenerators(std::move(numGenerators)), generatorsHeight(std::move(generatorsHeight)),
      damping(std::move(damping))
{
}

void DistortionWaterEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    const bool wrapped = timing.update(time, interval.valueAt(time));
    renderer.pushMatrix();
    captureAndRestore(capture);
    if (wrapped) {
        step(time);
    }
    const HeightField& surface = heights[previous];
    drawMesh([&surface](std::uint32_t gx, std::uint32_t gy) { return VertexOffset{0.0f, 0.0f, surface[gx][gy]}; });
    renderer.popMatrix();
    renderer.disable(render::Capability::ScissorTest);
    timing.store();
}

void DistortionWaterEffect::step(std::uint32_t time)
{
    dropGenerators(heights[current], time);
    spreadWave(heights[current], heights[previous], damping.valueAt(time));
    std::swap(current, previous);
}

// A drop replaces the height where it lands. It can land on the last inner column or row,
// which the wave never rewrites.
void DistortionWaterEffect::dropGenerators(HeightField& surface, std::uint32_t time) const
{
    if (numQuadsX < 2 || numQuadsY < 2) {
        return; // no inner vertex to land on
    }
    for (std::int32_t g = 0; g < countPerFrame(numGenerators.valueAt(time)); ++g) {
        const float height = generatorsHeight.valueAt(time);
        const std::uint32_t rx = static_cast<std::uint32_t>(demoRandom()) % (numQuadsX - 1);
        const std::uint32_t ry = static_cast<std::uint32_t>(demoRandom()) % (numQuadsY - 1);
        surface[1 + rx][1 + ry] = height;
    }
}

// Two-buffer ripples: half the sum of the four newer neighbours minus the older height,
// less the fraction fade of itself.
void DistortionWaterEffect::spreadWave(const HeightField& newer, HeightField& older, float fade) const
{
    for (std::uint32_t gx = 1; gx + 1 < numQuadsX; ++gx) {
        for (std::uint32_t gy = 1; gy + 1 < numQuadsY; ++gy) {
            const float neighbours = ((newer[gx + 1][gy] + newer[gx][gy + 1]) + newer[gx][gy - 1]) + newer[gx - 1][gy];
            float& height = older[gx][gy];
            height = static_cast<float>(neighbours * 0.5 - height);
            height = height - height * fade;
        }
    }
}
