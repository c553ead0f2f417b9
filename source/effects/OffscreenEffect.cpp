/*
 * Lets the effects before it draw into a textureSizeX x textureSizeY region, copies that region
 * into a texture and draws it over the window. prepare sets the region's viewport before the
 * others draw. A derived render then captures, clears and restores the full viewport before
 * drawing.
 */
#include "effects/OffscreenEffect.h"

#include <utility>

#include "effects/FrameState.h"
#include "effects/ScreenSpace.h"
#include "effects/Stage.h"
#include "render/Renderer.h"
#include "script/Color.h"

// stage is read here, after the Effect base has been built from the header.
OffscreenEffect::OffscreenEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY)
    : Effect(std::move(header)),
      textureSizeX(captureSide(textureSizeX, stage->windowSize().width, stage->scriptScale())),
      textureSizeY(captureSide(textureSizeY, stage->windowSize().height, stage->scriptScale()))
{
}

void OffscreenEffect::prepare(std::uint32_t)
{
    useCaptureRegion();
}

FrameCapture OffscreenEffect::newCapture() const
{
    return FrameCapture(textureSizeX, textureSizeY, stage->renderTextureStock());
}

void OffscreenEffect::useCaptureRegion() const
{
    setFrameViewport(textureSizeX, textureSizeY);
}

void OffscreenEffect::useWholeWindow() const
{
    setWholeViewport(*stage);
}

void OffscreenEffect::clearToBlack()
{
    clearFrame(true, false, false, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
}

void OffscreenEffect::captureAndRestore(FrameCapture& capture) const
{
    // Copying has to come first: the clear that follows wipes the region it reads.
    capture.capture();
    clearToBlack();
    // The full viewport returns only after clearing, so the transformed capture can cover the
    // whole window.
    useWholeWindow();
}

void OffscreenEffect::drawOverWindow(const FrameCapture& capture) const
{
    render::Renderer& renderer = render::current();
    const WindowSize window = stage->windowSize();
    // The bracket pops the caller's matrices when this scope ends, after texturing is switched
    // off.
    ScreenSpace bracket(window.width, window.height);
    renderer.enable(render::Capability::Texture2D);
    capture.bind();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(static_cast<float>(window.width), static_cast<float>(window.height));
    renderer.disable(render::Capability::Texture2D);
}
