/*
 * Draws one window-sized quad in fadeColor, using alpha as its opacity, blended over the frame
 * with standard alpha blending. Depth testing and texturing are off while it draws, so the quad
 * covers the frame whatever its depth. Afterwards blending is off and depth testing is on.
 */
#include "effects/FadeStandardEffect.h"

#include <memory>
#include <utility>

#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"fadeColor", ValueKind::Colour},
    {"alpha", ValueKind::Param},
};

} // namespace

constinit const EffectDescriptor FadeStandardEffect::descriptor{
    .type = {.keyword = "fade_standard", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<FadeStandardEffect>(std::move(header), values.color("fadeColor"), values.param("alpha"));
    },
};

FadeStandardEffect::FadeStandardEffect(EffectHeader header, Color fadeColor, Param alpha)
    : Effect(std::move(header)), alpha(std::move(alpha)), fadeColor(fadeColor)
{
}

void FadeStandardEffect::render(std::uint32_t time)
{
    // Example: an opacity of 0 leaves the frame as it was, 1 covers it fully in fadeColor, and 0.5
    // gives half of each.
    const float opacity = alpha.valueAt(time);
    const WindowSize window = stage->windowSize();
    render::Renderer& renderer = render::current();
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
    renderer.enable(render::Capability::Blend);
    renderer.disable(render::Capability::DepthTest);
    // Texturing off, so the quad takes only the flat colour set below.
    renderer.disable(render::Capability::Texture2D);
    {
        ScreenSpace bracket(window.width, window.height);
        renderer.loadIdentity();
        renderer.color(fadeColor.red, fadeColor.green, fadeColor.blue, opacity);
        // The quad spans from (0, 0) to the window's width and height.
        drawPlainQuad({0.0f, 0.0f, static_cast<float>(window.width), static_cast<float>(window.height)});
    }
    renderer.disable(render::Capability::Blend);
    renderer.enable(render::Capability::DepthTest);
    // Later effects that blend additively rely on finding this function set.
    renderer.blendFunc(render::BlendFactor::One, render::BlendFactor::One);
}
