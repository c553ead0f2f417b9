#include "effects/StencilStatusEffect.h"

#include <GL/gl.h>

#include <utility>

StencilStatusEffect::StencilStatusEffect(EffectHeader header, bool scissor)
    : Effect(std::move(header)), scissor(scissor)
{
}

void StencilStatusEffect::render(std::uint32_t)
{
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}
