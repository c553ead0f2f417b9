/*
 * Crossfades between what was drawn before this effect and what the effects after it draw. render
 * captures the frame so far and clears to black, and the later effects draw on that black. finish
 * then captures their result and composites both captures over the window. render must therefore
 * run before finish in the same frame, and alpha is read at finish time.
 */
#include "effects/FadeCrossfadeEffect.h"

#include <memory>
#include <utility>

#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"alpha", ValueKind::Param},
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
};

} // namespace

constinit const EffectDescriptor FadeCrossfadeEffect::descriptor{
    .type = {.keyword = "fade_crossfade", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<FadeCrossfadeEffect>(std::move(header), values.integer("textureSizeX"),
                                                     values.integer("textureSizeY"), values.param("alpha"));
    },
};

// Both captures are made through newCapture, so they share the texture size given here.
FadeCrossfadeEffect::FadeCrossfadeEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                         Param alpha)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), captureBefore(newCapture()),
      captureAfter(newCapture()), alpha(std::move(alpha))
{
}

void FadeCrossfadeEffect::render(std::uint32_t)
{
    captureBefore.capture();
    // The effects after this one draw on black.
    clearToBlack();
}

void FadeCrossfadeEffect::finish(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    renderer.pushMatrix();
    const float weight = alpha.valueAt(time);
    // Captures the picture the later effects drew, before the composite overwrites the frame.
    captureAndRestore(captureAfter);
    const WindowSize window = stage->windowSize();
    const float width = static_cast<float>(window.width);
    const float height = static_cast<float>(window.height);
    {
        ScreenSpace bracket(window.width, window.height);
        renderer.enable(render::Capability::Texture2D);
        renderer.enable(render::Capability::Blend);
        renderer.disable(render::Capability::DepthTest);
        renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
        captureBefore.bind();
        renderer.loadIdentity();
        renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
        // The picture from before is drawn first at full opacity, as the base for the blend.
        drawFullQuad(width, height);
        captureAfter.bind();
        // The later picture goes over it with opacity 1 - weight. Example: with alpha 0.25 the
        // result is 0.75 of the later picture and 0.25 of the earlier one; with alpha 1 only the
        // earlier picture shows.
        renderer.color(1.0f, 1.0f, 1.0f, 1.0f - weight);
        drawFullQuad(width, height);
        // Leaves texturing and blending off and depth testing on, whatever they were before.
        renderer.disable(render::Capability::Texture2D);
        renderer.disable(render::Capability::Blend);
        renderer.enable(render::Capability::DepthTest);
    }
    renderer.popMatrix();
}
