/*
 * Places the captured picture on a grid in front of the camera. The constructor derives each
 * cell's size in scene units and its texture step. drawMesh then wraps its vertices in beginGrid
 * and endGrid.
 */
#include "effects/MeshDistortionEffect.h"

#include <utility>

#include "effects/Conversions.h"

namespace {

// How far the grid is pushed along -z from the eye.
constexpr float MeshDistance = 1.2f;

// A zero count leaves no cells to size; 0 keeps the arithmetic finite.
float divided(float value, std::uint32_t parts)
{
    return parts == 0 ? 0.0f : value / static_cast<float>(parts);
}

} // namespace

// Members start in declaration order, so cellWidth reads the already clamped this->numQuadsX. With
// aspectRatio 1.6 and 8 x 4 quads, cells are 0.2 x 0.25 and texture steps 0.125 x 0.25, so texture
// 0..1 spans the grid.
MeshDistortionEffect::MeshDistortionEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                           std::int32_t numQuadsX, std::int32_t numQuadsY, Param interval,
                                           float aspectRatio)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), capture(newCapture()),
      numQuadsX(countOf(numQuadsX)), numQuadsY(countOf(numQuadsY)), interval(std::move(interval)),
      aspectRatio(aspectRatio), cellWidth(divided(aspectRatio, this->numQuadsX)),
      cellHeight(divided(1.0f, this->numQuadsY)), texStepS(aspectRatio == 0.0f ? 0.0f : cellWidth / aspectRatio),
      texStepT(cellHeight), meshWidth(aspectRatio), meshHeight(1.0f)
{
}

void MeshDistortionEffect::beginGrid() const
{
    render::Renderer& renderer = render::current();
    renderer.loadIdentity();
    // The grid spans 0..meshWidth by 0..meshHeight, so shifting by half of each centres it on the
    // axis. The modelview is replaced, not pushed.
    renderer.translate(-0.5f * meshWidth, -0.5f * meshHeight, -MeshDistance);
    renderer.enable(render::Capability::Texture2D);
    capture.bind();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
}

void MeshDistortionEffect::endGrid()
{
    // Only texturing is undone; the modelview stays as beginGrid loaded it.
    render::current().disable(render::Capability::Texture2D);
}
