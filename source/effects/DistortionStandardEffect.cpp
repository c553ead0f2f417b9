/*
 * Registers the "distortion_standard" effect, a mesh distortion whose per-vertex offsets live in
 * three flat arrays. Each array has (numQuadsX+1)*(numQuadsY+1) entries and starts at zero. render
 * updates the interval timing and captures the picture. When an interval has wrapped, it draws new
 * random offsets for the inner vertices, then hands drawMesh a lambda that reads each vertex's
 * offsets through vertexIndex. The offsets persist between wraps and come from demoRandom, which
 * is why the descriptor marks the effect as carrying state.
 */
#include "effects/DistortionStandardEffect.h"

#include <memory>
#include <utility>

#include "effects/Random.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
    // The mesh divides by its quad counts.
    {"numQuadsX", ValueKind::Int, 1, OffscreenEffect::MostCells},
    {"numQuadsY", ValueKind::Int, 1, OffscreenEffect::MostCells},
    {"interval", ValueKind::Param},
    {"aspectRatio", ValueKind::Float},
    {"heightRange", ValueKind::Param},
    {"horizontalRange", ValueKind::Param},
    {"verticalRange", ValueKind::Param},
};

// One of 100 evenly spaced values from -span/2 up to span/2 - span/100.
float randomOffset(float span)
{
    // demoRandom() % 100 gives 0 to 99, scaled by span/100 and shifted down by span/2. A span of 2
    // gives -1.0, -0.98, up to 0.98.
    return static_cast<float>(static_cast<float>(demoRandom() % 100) * span * 0.01 - span * 0.5);
}

std::size_t vertexCount(std::uint32_t numQuadsX, std::uint32_t numQuadsY)
{
    // The counts are widened before adding 1, so the product is computed in size_t. For example, 4
    // by 3 quads give 5 * 4 = 20 vertices.
    return (static_cast<std::size_t>(numQuadsX) + 1) * (static_cast<std::size_t>(numQuadsY) + 1);
}

} // namespace

constinit const EffectDescriptor DistortionStandardEffect::descriptor{
    .type = {.keyword = "distortion_standard", .keys = keys},
    // The offsets of its mesh are drawn from the random generator when made.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<DistortionStandardEffect>(
            std::move(header), values.integer("textureSizeX"), values.integer("textureSizeY"),
            values.integer("numQuadsX"), values.integer("numQuadsY"), values.param("interval"),
            values.real("aspectRatio"), values.param("heightRange"), values.param("horizontalRange"),
            values.param("verticalRange"));
    },
};

DistortionStandardEffect::DistortionStandardEffect(EffectHeader header, std::int32_t textureSizeX,
                                                   std::int32_t textureSizeY, std::int32_t numQuadsX,
                                                   std::int32_t numQuadsY, Param interval, float aspectRatio,
                                                   Param heightRange, Param horizontalRange, Param verticalRange)
    : MeshDistortionEffect(std::move(header), textureSizeX, textureSizeY, numQuadsX, numQuadsY, std::move(interval),
                           aspectRatio),
      heightRange(std::move(heightRange)), horizontalRange(std::move(horizontalRange)),
      verticalRange(std::move(verticalRange)), heightOffsets(vertexCount(this->numQuadsX, this->numQuadsY)),
      horizontalOffsets(heightOffsets.size()), verticalOffsets(heightOffsets.size())
{
}

void DistortionStandardEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    // update must come before newOffsets and drawMesh, and store after them, so each wrap is acted
    // on once.
    const bool wrapped = timing.update(time, interval.valueAt(time));
    renderer.pushMatrix();
    captureAndRestore(capture);
    // The spans are read every frame but used only on frames where the interval wraps.
    const float heightSpan = heightRange.valueAt(time);
    const float horizontalSpan = horizontalRange.valueAt(time);
    const float verticalSpan = verticalRange.valueAt(time);
    if (wrapped) {
        newOffsets(heightSpan, horizontalSpan, verticalSpan);
    }
    // drawMesh asks for the offsets of each grid vertex; the lambda maps a grid vertex to its slot
    // in the three arrays.
    drawMesh([this](std::uint32_t gx, std::uint32_t gy) {
        const std::size_t k = vertexIndex(gx, gy);
        return VertexOffset{horizontalOffsets[k], verticalOffsets[k], heightOffsets[k]};
    });
    renderer.popMatrix();
    timing.store();
}

// The outer ring, the last inner column and the last inner row keep their offsets.
void DistortionStandardEffect::newOffsets(float heightSpan, float horizontalSpan, float verticalSpan)
{
    // gx runs from 1 to numQuadsX - 2. With 4 quads across (vertices 0 to 4), only columns 1 and 2
    // change. With 2 or fewer quads, no vertex changes at all.
    for (std::uint32_t gx = 1; gx + 1 < numQuadsX; ++gx) {
        for (std::uint32_t gy = 1; gy + 1 < numQuadsY; ++gy) {
            const std::size_t k = vertexIndex(gx, gy);
            heightOffsets[k] = randomOffset(heightSpan);
            horizontalOffsets[k] = randomOffset(horizontalSpan);
            verticalOffsets[k] = randomOffset(verticalSpan);
        }
    }
}
