#include "effects/StencilStatusEffect.h"

#include <GL/gl.h>

#include <utility>

StencilStatusEffect::StencilStatusEffect(Stage* stage, std::string name, std::int32_t begin,
                                         std::int32_t end, std::int32_t layer, bool scissor)
    : Effect(stage, std::move(name), begin, end, layer), scissor(scissor)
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
