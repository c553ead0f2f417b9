#include "effects/ViewportEffect.h"

#include <GL/gl.h>

#include <utility>

ViewportEffect::ViewportEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                               std::int32_t layer, std::int32_t width, std::int32_t height)
    : Effect(stage, std::move(name), begin, end, layer), width(width), height(height)
{
}

void ViewportEffect::render(std::uint32_t)
{
    glViewport(0, 0, width, height);
}
