/*
 * Registers the "bitmap_blur" effect and draws it as a smeared square. The descriptor's key list
 * joins the texture key, the square keys and the blur keys in that order, and make reads each
 * value back by those names. render lets the base class place the square, then draws faint,
 * progressively stretched copies in the x and y directions. It restores the render state through
 * endDrawing.
 */
#include "effects/BitmapBlurEffect.h"

#include <memory>
#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec textureKey[] = {{"texture", ValueKind::TextureName}};
constexpr KeySpec blurKeys[] = {
    {"times", ValueKind::Param},
    {"displacementX", ValueKind::Param},
    {"displacementY", ValueKind::Param},
};
// make looks values up by name, so a key listed here but misspelt in make would not be read.
constexpr auto keys = joinedKeys(textureKey, BitmapEffect::squareKeys, blurKeys);

// A displacement that compares exactly equal to -1 skips that direction's copies; a value such as
// -0.999 still draws.
constexpr float SwitchedOff = -1.0f;
// Each copy covers a tenth of alpha. Under SrcAlpha/OneMinusSrcAlpha blending, n overlapping
// copies at alpha 1 reach 1 - 0.9^n, for example 0.19 after two copies.
constexpr float CopyOpacity = 0.1f;

} // namespace

constinit const EffectDescriptor BitmapBlurEffect::descriptor{
    .type = {.keyword = "bitmap_blur", .keys = keys, .warnsOfZBehindTheEye = true},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<BitmapBlurEffect>(
            std::move(header), values.texture("texture"), values.param("x"), values.param("y"), values.param("z"),
            values.param("width"), values.param("height"), values.param("angleX"), values.param("angleY"),
            values.param("angleZ"), values.param("alpha"), values.param("times"), values.param("displacementX"),
            values.param("displacementY"));
    },
};

BitmapBlurEffect::BitmapBlurEffect(EffectHeader header, Texture* texture, Param x, Param y, Param z, Param width,
                                   Param height, Param angleX, Param angleY, Param angleZ, Param alpha, Param times,
                                   Param displacementX, Param displacementY)
    : BitmapEffect(std::move(header), texture, std::move(x), std::move(y), std::move(z), std::move(width),
                   std::move(height), std::move(angleX), std::move(angleY), std::move(angleZ), std::move(alpha)),
      times(std::move(times)), displacementX(std::move(displacementX)), displacementY(std::move(displacementY))
{
}

void BitmapBlurEffect::render(std::uint32_t time)
{
    // place leaves the state untouched when there is no texture, so returning before endDrawing
    // keeps the state balanced.
    if (!place(time)) {
        return;
    }
    // countPerFrame caps the count at MostPerFrame. A zero, negative or NaN times gives no steps,
    // so only endDrawing runs.
    const std::int32_t steps = countPerFrame(times.valueAt(time));
    const float dx = displacementX.valueAt(time);
    const float dy = displacementY.valueAt(time);
    const float copyAlpha = CopyOpacity * alpha.valueAt(time);
    const Rect wholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
    render::Renderer& renderer = render::current();
    // Step 0 draws the unstretched square; step i widens it by i times the displacement on each
    // side. With dx 0.05, step 4 spans -1.2 to 1.2 across, while y stays at -1 to 1.
    for (std::int32_t i = 0; i < steps; ++i) {
        const float step = static_cast<float>(i);
        if (dx != SwitchedOff) {
            renderer.color(1.0f, 1.0f, 1.0f, copyAlpha);
            drawTexturedQuad({-1.0f - step * dx, -1.0f, 1.0f + step * dx, 1.0f}, wholeTexture);
        }
        if (dy != SwitchedOff) {
            renderer.color(1.0f, 1.0f, 1.0f, copyAlpha);
            drawTexturedQuad({-1.0f, -1.0f - step * dy, 1.0f, 1.0f + step * dy}, wholeTexture);
        }
    }
    endDrawing();
}
