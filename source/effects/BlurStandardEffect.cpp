/*
 * Registers the "blur_standard" effect. prepare clears the window and narrows drawing to the
 * capture region, so the scene is drawn at texture size. render captures the scene, then runs
 * rounds of a horizontal and a vertical pass, recapturing after each pass so that every pass blurs
 * the previous result. Finally it clears the window and covers it with the last capture.
 */
#include "effects/BlurStandardEffect.h"

#include <memory>
#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
    {"times", ValueKind::Param},
    {"displacement", ValueKind::Param},
};

using render::Capability;

constexpr float CopyOpacity = 0.3f;

} // namespace

constinit const EffectDescriptor BlurStandardEffect::descriptor{
    .type = {.keyword = "blur_standard", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<BlurStandardEffect>(std::move(header), values.integer("textureSizeX"),
                                                    values.integer("textureSizeY"), values.param("times"),
                                                    values.param("displacement"));
    },
};

BlurStandardEffect::BlurStandardEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                       Param times, Param displacement)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), capture(newCapture()), times(std::move(times)),
      displacement(std::move(displacement))
{
}

void BlurStandardEffect::prepare(std::uint32_t)
{
    clearToBlack();
    useCaptureRegion();
}

void BlurStandardEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    // When times is 0 or less there are no rounds, and the captured picture is shown unchanged.
    const std::int32_t rounds = countPerFrame(times.valueAt(time));
    const float shift = displacement.valueAt(time);
    capture.capture();
    // The region is cleared after capturing. Each pass begins with the opaque picture, so the
    // black shows only where the shifted copy reaches past it.
    clearToBlack();
    renderer.enable(Capability::Texture2D);
    renderer.enable(Capability::Blend);
    renderer.disable(Capability::DepthTest);
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
    {
        ScreenSpace bracket(textureSizeX, textureSizeY);
        // The same capture stays bound throughout the loop. Each capture() call refreshes it, so
        // the next pass samples the newest result.
        capture.bind();
        for (std::int32_t round = 0; round < rounds; ++round) {
            // The horizontal pass comes before the vertical pass in each round. Two rounds mean
            // four passes and four recaptures.
            pass(shift, 0.0f);
            capture.capture();
            pass(0.0f, shift);
            capture.capture();
        }
    }
    renderer.disable(Capability::Blend);
    renderer.enable(Capability::DepthTest);
    renderer.disable(Capability::Texture2D);

    // The texture already holds the last pass. Capturing the region again would, with no
    // rounds, take the region just cleared and show black instead of the picture.
    useWholeWindow();
    clearToBlack();
    renderer.disable(Capability::ScissorTest);
    drawOverWindow(capture);
}

// Leaves 0.7 of the picture and 0.3 of a copy widened by dx on both sides and raised by dy.
void BlurStandardEffect::pass(float dx, float dy) const
{
    render::Renderer& renderer = render::current();
    const float width = static_cast<float>(textureSizeX);
    const float height = static_cast<float>(textureSizeY);
    // The identity is loaded inside the ScreenSpace bracket that render sets up, so the
    // coordinates are texture pixels.
    renderer.loadIdentity();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(width, height);
    renderer.color(1.0f, 1.0f, 1.0f, CopyOpacity);
    // The copy spans -dx to width + dx and is lifted by dy. With width 256 and dx 4, it stretches
    // to 264 pixels, a factor of 264/256.
    drawTexturedQuad({-dx, dy, width + dx, height + dy}, {0.0f, 0.0f, 1.0f, 1.0f});
}
