#include "effects/BitmapBlurEffect.h"

#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr float SwitchedOff = -1.0f;
constexpr float CopyOpacity = 0.1f;

} // namespace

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
    if (!place(time)) {
        return;
    }
    const std::int32_t steps = countPerFrame(times.valueAt(time));
    const float dx = displacementX.valueAt(time);
    const float dy = displacementY.valueAt(time);
    const float copyAlpha = CopyOpacity * alpha.valueAt(time);
    const Rect wholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
    render::Renderer& renderer = render::current();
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
