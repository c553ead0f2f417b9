#include "effects/ScissorEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Conversions.h"
#include "effects/Stage.h"

ScissorEffect::ScissorEffect(EffectHeader header, Param x, Param y, Param width, Param height)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), width(std::move(width)), height(std::move(height))
{
}

void ScissorEffect::render(std::uint32_t time)
{
    const ScriptScale scale = stage->scriptScale();
    const PixelSpan across = scaleSpan(truncateToInt(x.valueAt(time)), truncateToInt(width.valueAt(time)), scale.x);
    const PixelSpan up = scaleSpan(truncateToInt(y.valueAt(time)), truncateToInt(height.valueAt(time)), scale.y);
    glScissor(across.start, up.start, across.length, up.length);
    glEnable(GL_SCISSOR_TEST);
}
