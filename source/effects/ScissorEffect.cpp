#include "effects/ScissorEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Conversions.h"

ScissorEffect::ScissorEffect(EffectHeader header, Param x, Param y, Param width, Param height)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), width(std::move(width)), height(std::move(height))
{
}

void ScissorEffect::render(std::uint32_t time)
{
    glScissor(truncateToInt(x.valueAt(time)), truncateToInt(y.valueAt(time)), truncateToInt(width.valueAt(time)),
              truncateToInt(height.valueAt(time)));
    glEnable(GL_SCISSOR_TEST);
}
