/*
 * Registers the "blur_radial" effect. render captures the picture, then adds copies of it over the
 * whole window, each sampling a texture region inset 0.02 further on every side and so magnified
 * toward the centre. The copies' opacity falls from 0.2 in equal steps. finish sets the
 * whole-window viewport, as render does at its end.
 */
#include "effects/BlurRadialEffect.h"

#include <algorithm>
#include <cmath>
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
};

using render::Capability;

constexpr float FirstOpacity = 0.2f;
constexpr float ZoomStep = 0.02f;

// How many whole numbers from 0 up lie below copies. Counted in integers: a float counter
// stops growing at 2^24 and would never reach a large enough count.
std::int32_t copyCount(float copies)
{
    // Rounds up before truncating, so 2.5 gives 3, 3 gives 3 and 0.1 gives 1. Zero, negative and
    // NaN values fail the > test and give 0.
    return copies > 0.0f ? truncateToInt(std::ceil(copies)) : 0;
}

} // namespace

constinit const EffectDescriptor BlurRadialEffect::descriptor{
    .type = {.keyword = "blur_radial", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<BlurRadialEffect>(std::move(header), values.integer("textureSizeX"),
                                                  values.integer("textureSizeY"), values.param("times"));
    },
};

BlurRadialEffect::BlurRadialEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                   Param times)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), capture(newCapture()), times(std::move(times))
{
}

void BlurRadialEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    const WindowSize window = stage->windowSize();
    const float width = static_cast<float>(window.width);
    const float height = static_cast<float>(window.height);
    captureAndRestore(capture);
    // The float is capped at MostPerFrame, so a curve cannot demand more than 256 copies in one
    // frame.
    const float copies = std::min(times.valueAt(time), static_cast<float>(MostPerFrame));
    renderer.enable(Capability::Texture2D);
    renderer.disable(Capability::DepthTest);
    // With SrcAlpha/One blending, the copies add light onto the restored picture rather than cover
    // it.
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::One);
    renderer.enable(Capability::Blend);
    {
        ScreenSpace bracket(window.width, window.height);
        // The fade is 0.2 divided by copies. With 4 copies the opacities are 0.2, 0.15, 0.1 and
        // 0.05; with 2.5 copies they are 0.2, 0.12 and 0.04. With zero or fewer copies the loop
        // never runs, so the fade is never used.
        const float fade = FirstOpacity / copies;
        float inset = 0.0f;
        float opacity = FirstOpacity;
        // All copies are emitted between one begin and end call.
        renderer.begin(render::Primitive::Quads);
        for (std::int32_t i = 0, count = copyCount(copies); i < count; ++i) {
            renderer.color(1.0f, 1.0f, 1.0f, opacity);
            // Copy i samples from i*0.02 to 1 - i*0.02, so copy 5 covers 0.1 to 0.9 and enlarges
            // the middle by 1/0.8.
            emitTexturedQuad({0.0f, 0.0f, width, height}, {inset, inset, 1.0f - inset, 1.0f - inset});
            inset += ZoomStep;
            opacity -= fade;
        }
        renderer.end();
    }
    renderer.enable(Capability::DepthTest);
    renderer.disable(Capability::Texture2D);
    renderer.disable(Capability::Blend);
    useWholeWindow();
}

void BlurRadialEffect::finish(std::uint32_t)
{
    useWholeWindow();
}
