/*
 * Paired state switches that bracket overlay drawing: call begin, draw, then end.
 */
#include "effects/scene/BlendedOverlay.h"

#include "render/Renderer.h"

void beginBlendedOverlay(render::Renderer& renderer)
{
    renderer.enable(render::Capability::Texture2D);
    renderer.enable(render::Capability::Blend);
    renderer.disable(render::Capability::DepthTest);
    // The result is alpha × new + (1 − alpha) × old, so an alpha of 0.5 averages the two.
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
}

void endBlendedOverlay(render::Renderer& renderer)
{
    renderer.disable(render::Capability::Texture2D);
    renderer.disable(render::Capability::Blend);
    renderer.enable(render::Capability::DepthTest);
}
