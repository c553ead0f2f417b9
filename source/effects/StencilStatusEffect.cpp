#include "effects/StencilStatusEffect.h"

#include <utility>

#include "render/Renderer.h"

StencilStatusEffect::StencilStatusEffect(EffectHeader header, bool scissor)
    : Effect(std::move(header)), scissor(scissor)
{
}

void StencilStatusEffect::render(std::uint32_t)
{
    render::current().set(render::Capability::ScissorTest, scissor);
}
