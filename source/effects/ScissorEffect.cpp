#include "effects/ScissorEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Conversions.h"

ScissorEffect::ScissorEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                             std::int32_t layer, Param x, Param y, Param width, Param height)
    : Effect(stage, std::move(name), begin, end, layer), x(std::move(x)), y(std::move(y)), width(std::move(width)),
      height(std::move(height))
{
}

void ScissorEffect::render(std::uint32_t time)
{
    glScissor(truncateToInt(x.valueAt(time)), truncateToInt(y.valueAt(time)), truncateToInt(width.valueAt(time)),
              truncateToInt(height.valueAt(time)));
    glEnable(GL_SCISSOR_TEST);
}
