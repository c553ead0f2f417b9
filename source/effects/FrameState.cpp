/*
 * Sets the frame's clear values, viewport and scissor through the current renderer. The three
 * viewport forms all end in viewportFromOrigin. viewportFromOrigin and setScissor both drop a
 * rectangle of negative size rather than pass it on, so the rectangle already set stays in place.
 * Script-pixel sizes become frame pixels through the stage's script scale.
 */
#include "effects/FrameState.h"

#include "effects/Conversions.h"
#include "effects/Stage.h"
#include "render/Renderer.h"

namespace {

// GL refused a rectangle of negative size and kept the one it had; a script's curve can give one.
bool acceptable(int width, int height)
{
    // Zero is accepted, giving an empty rectangle.
    return width >= 0 && height >= 0;
}

void viewportFromOrigin(int width, int height)
{
    if (acceptable(width, height)) {
        render::current().viewport(0, 0, width, height);
    }
}

} // namespace

void clearFrame(bool color, bool stencil, bool depth, const Color& colorValue, std::int32_t stencilValue,
                float depthValue)
{
    render::Renderer& renderer = render::current();
    renderer.clearColor(colorValue.red, colorValue.green, colorValue.blue, 0.0f);
    renderer.clearStencil(stencilValue);
    renderer.clearDepth(depthValue);
    // With all three flags false, clear is still called, with a mask of 0.
    unsigned bits = 0;
    if (color) {
        bits |= render::ClearColor;
    }
    if (stencil) {
        bits |= render::ClearStencil;
    }
    if (depth) {
        bits |= render::ClearDepth;
    }
    renderer.clear(bits);
}

void setViewport(const Stage& stage, std::int32_t width, std::int32_t height, ViewportMeasure measure)
{
    // A value outside the three enumerators returns without touching the viewport.
    switch (measure) {
    case ViewportMeasure::WholeFrame:
        setWholeViewport(stage);
        return;
    case ViewportMeasure::FramePixels:
        setFrameViewport(width, height);
        return;
    case ViewportMeasure::ScriptPixels:
        setScriptViewport(stage, width, height);
        return;
    }
}

void setWholeViewport(const Stage& stage)
{
    const WindowSize frame = stage.windowSize();
    viewportFromOrigin(frame.width, frame.height);
}

void setFrameViewport(std::int32_t width, std::int32_t height)
{
    viewportFromOrigin(width, height);
}

void setScriptViewport(const Stage& stage, std::int32_t width, std::int32_t height)
{
    const ScriptScale scale = stage.scriptScale();
    // Only the scaled lengths are used; the viewport always starts at (0, 0).
    viewportFromOrigin(scaleSpan(0, width, scale.x).length, scaleSpan(0, height, scale.y).length);
}

void setScissor(const Stage& stage, float x, float y, float width, float height)
{
    const ScriptScale scale = stage.scriptScale();
    // Position and size are truncated before scaling, so an x of 10.9 is scaled as 10.
    const PixelSpan across = scaleSpan(truncateToInt(x), truncateToInt(width), scale.x);
    const PixelSpan up = scaleSpan(truncateToInt(y), truncateToInt(height), scale.y);
    render::Renderer& renderer = render::current();
    if (acceptable(across.length, up.length)) {
        renderer.scissor(across.start, up.start, across.length, up.length);
    }
    // Enabled even when the rectangle was rejected, so the scissor rectangle set earlier goes on
    // clipping.
    renderer.enable(render::Capability::ScissorTest);
}
