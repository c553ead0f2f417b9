/*
 * Registers the "blur_motion" effect, which keeps a trail image in captureTrail and shows only
 * that image in the window. Each render captures the scene and redraws it opaque in the
 * texture-sized region. When timing reports that an interval has wrapped, it blends the old trail
 * over the scene at newAlpha and recaptures the result as the new trail. timing.update must come
 * before the drawing and timing.store after it.
 */
#include "effects/BlurMotionEffect.h"

#include <memory>
#include <utility>

#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
    {"interval", ValueKind::Param},
    {"newAlpha", ValueKind::Float},
};

} // namespace

constinit const EffectDescriptor BlurMotionEffect::descriptor{
    .type = {.keyword = "blur_motion", .keys = keys},
    // Its trail holds what earlier renders drew.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<BlurMotionEffect>(std::move(header), values.integer("textureSizeX"),
                                                  values.integer("textureSizeY"), values.param("interval"),
                                                  values.real("newAlpha"));
    },
};

using render::Capability;

BlurMotionEffect::BlurMotionEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                   Param interval, float newAlpha)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), captureScene(newCapture()),
      captureTrail(newCapture()), newAlpha(newAlpha), interval(std::move(interval))
{
}

void BlurMotionEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    // update compares this time against the phase last stored. store at the end of render commits
    // the current frame, so a wrap is reported only once.
    const bool wrapped = timing.update(time, interval.valueAt(time));
    renderer.pushMatrix();
    captureScene.capture();
    clearToBlack();
    {
        const float width = static_cast<float>(textureSizeX);
        const float height = static_cast<float>(textureSizeY);
        ScreenSpace bracket(textureSizeX, textureSizeY);
        renderer.enable(Capability::Texture2D);
        renderer.enable(Capability::Blend);
        renderer.disable(Capability::DepthTest);
        renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
        renderer.loadIdentity();
        captureScene.bind();
        renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
        // The scene is drawn opaque first, so the old trail laid over it at newAlpha keeps that
        // share. With newAlpha 0.8, the new trail is 80% old trail and 20% new scene.
        drawFullQuad(width, height);
        if (wrapped) {
            captureTrail.bind();
            renderer.color(1.0f, 1.0f, 1.0f, newAlpha);
            drawFullQuad(width, height);
            // The trail is recaptured inside the texture-sized bracket, so it holds the mixed
            // picture at texture size.
            captureTrail.capture();
        }
    }
    renderer.disable(Capability::Texture2D);
    renderer.disable(Capability::Blend);
    renderer.enable(Capability::DepthTest);

    useWholeWindow();
    // The window is cleared and covered only with the trail. On frames without a wrap, the scene
    // just captured is therefore never seen.
    clearToBlack();
    drawOverWindow(captureTrail);
    renderer.popMatrix();
    timing.store();
}
