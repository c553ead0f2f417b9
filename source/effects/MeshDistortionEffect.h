#pragma once

#include <cstdint>
#include <string>

#include "effects/IntervalPhase.h"
#include "effects/OffscreenEffect.h"
#include "render/Renderer.h"
#include "script/Curve.h"

// Where a grid vertex is moved from its resting place, in scene units.
struct VertexOffset {
    float x;
    float y;
    float z;
};

// Base of the distortions that map the captured picture onto a grid of numQuadsX x numQuadsY
// quads in 3D, aspectRatio units wide and 1 high, centred 1.2 units before the camera, and
// change its vertices once per interval.
class MeshDistortionEffect : public OffscreenEffect {
public:
    MeshDistortionEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                         std::int32_t numQuadsX, std::int32_t numQuadsY, Param interval, float aspectRatio);

    FrameCapture capture;
    // A negative count is taken as 0.
    std::uint32_t numQuadsX;
    std::uint32_t numQuadsY;
    // Milliseconds between changes of the mesh.
    Param interval;
    float aspectRatio;
    float cellWidth;
    float cellHeight;
    float texStepS;
    float texStepT;
    IntervalPhase timing;
    float meshWidth;
    float meshHeight;

protected:
    // Draws the capture on the mesh with the current (perspective) projection, loading its own
    // modelview. offsetAt(gx, gy) gives each vertex's VertexOffset.
    template <typename OffsetAt>
    void drawMesh(OffsetAt offsetAt) const;

private:
    void beginGrid() const;
    static void endGrid();
};

template <typename OffsetAt>
void MeshDistortionEffect::drawMesh(OffsetAt offsetAt) const
{
    render::Renderer& renderer = render::current();
    const auto vertex = [&](std::uint32_t gx, std::uint32_t gy) {
        const VertexOffset offset = offsetAt(gx, gy);
        renderer.texCoord(static_cast<float>(gx) * texStepS, static_cast<float>(gy) * texStepT);
        renderer.vertex(static_cast<float>(gx) * cellWidth + offset.x, static_cast<float>(gy) * cellHeight + offset.y,
                        offset.z);
    };
    beginGrid();
    renderer.begin(render::Primitive::Quads);
    for (std::uint32_t gx = 0; gx < numQuadsX; ++gx) {
        for (std::uint32_t gy = 0; gy < numQuadsY; ++gy) {
            vertex(gx, gy);
            vertex(gx, gy + 1);
            vertex(gx + 1, gy + 1);
            vertex(gx + 1, gy);
        }
    }
    renderer.end();
    endGrid();
}
