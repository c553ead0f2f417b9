#include "effects/ViewportEffect.h"

#include <GL/gl.h>

#include <utility>

ViewportEffect::ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height)
    : Effect(std::move(header)), width(width), height(height)
{
}

void ViewportEffect::render(std::uint32_t)
{
    glViewport(0, 0, width, height);
}
