/*
 * Darkens horizontal bands across the whole window in screen space, blended over whatever earlier
 * effects drew. The band opacity comes from the alpha param at each render.
 */
#include "effects/scene/TelevisionEffect.h"

#include <memory>
#include <utility>

#include "effects/ScreenSpace.h"
#include "effects/scene/BlendedOverlay.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"alpha", ValueKind::Param},
};

} // namespace

constinit const EffectDescriptor TelevisionEffect::descriptor{
    .type = {.keyword = "television", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<TelevisionEffect>(std::move(header), values.param("alpha"));
    },
};

TelevisionEffect::TelevisionEffect(EffectHeader header, Param alpha)
    : Effect(std::move(header)), alpha(std::move(alpha))
{
}

// Screen space and the blended overlay are opened, then closed in reverse order, so the rest of
// the frame's rendering is left as it was.
void TelevisionEffect::render(std::uint32_t time)
{
    const WindowSize window = stage->windowSize();
    render::Renderer& renderer = render::current();
    renderer.loadIdentity();
    openScreenSpace(window.width, window.height);
    // Texturing stays on with whatever texture and coordinate earlier effects left, which
    // modulate the bands.
    beginBlendedOverlay(renderer);
    renderer.color(0.0f, 0.0f, 0.0f, alpha.valueAt(time));
    // Each band spans the full window width.
    const float right = static_cast<float>(window.width);
    // Bands of two of the script's pixels every four, however large the frame.
    const double scale = stage->scriptScale().y;
    // The loop ends at the first band whose bottom reaches the window height. Example: scale 1.5
    // and height 720 put bottoms at 0, 6, 12 … 714, each band 3 pixels high, for 120 bands.
    for (int band = 0; 4.0 * band * scale < window.height; ++band) {
        const float bottom = static_cast<float>(4.0 * band * scale);
        drawPlainQuad({0.0f, bottom, right, bottom + static_cast<float>(2.0 * scale)});
    }
    endBlendedOverlay(renderer);
    closeScreenSpace();
}
