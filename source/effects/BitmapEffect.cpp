/*
 * Holds the placement curves shared by the bitmap effects and sets up and tears down their drawing
 * state. A subclass calls place with the frame time, draws the -1 to 1 square, then calls
 * endDrawing. endDrawing is called only when place returned true, because place changes nothing
 * when it returns false.
 */
#include "effects/BitmapEffect.h"

#include <utility>

#include "render/Renderer.h"

BitmapEffect::BitmapEffect(EffectHeader header, Texture* texture, Param x, Param y, Param z, Param width, Param height,
                           Param angleX, Param angleY, Param angleZ, Param alpha)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), z(std::move(z)), width(std::move(width)),
      height(std::move(height)), angleX(std::move(angleX)), angleY(std::move(angleY)), angleZ(std::move(angleZ)),
      alpha(std::move(alpha)), texture(texture)
{
}

bool BitmapEffect::place(std::uint32_t time) const
{
    if (texture == nullptr) {
        return false;
    }
    render::Renderer& renderer = render::current();
    // The modelview is reset on every call, so placements do not accumulate across frames or
    // effects.
    renderer.loadIdentity();
    // pushBack moves the square along z before x, y and z are applied, and the extra call is
    // skipped when pushBack is zero.
    if (pushBack != 0.0f) {
        renderer.translate(0.0f, 0.0f, pushBack);
    }
    // Matrix operations do not commute, so reordering the translate, scale and rotate calls moves
    // or distorts the square.
    renderer.translate(x.valueAt(time), y.valueAt(time), z.valueAt(time));
    renderer.scale(width.valueAt(time), height.valueAt(time), 1.0f);
    renderer.rotate(angleX.valueAt(time), 1.0f, 0.0f, 0.0f);
    renderer.rotate(angleY.valueAt(time), 0.0f, 1.0f, 0.0f);
    renderer.rotate(angleZ.valueAt(time), 0.0f, 0.0f, 1.0f);
    renderer.enable(render::Capability::Texture2D);
    renderer.enable(render::Capability::Blend);
    // Overlays cover what lies behind them whatever its depth.
    renderer.disable(render::Capability::DepthTest);
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
    renderer.bindTexture(texture->glName());
    return true;
}

void BitmapEffect::endDrawing()
{
    render::Renderer& renderer = render::current();
    renderer.disable(render::Capability::Texture2D);
    renderer.disable(render::Capability::Blend);
    // Depth testing is switched back on unconditionally, whatever state it was in before place.
    renderer.enable(render::Capability::DepthTest);
}
