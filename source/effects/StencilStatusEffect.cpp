/*
 * Reads a single scissor flag from the declaration and, each time it renders, sets the renderer's
 * scissor test to that flag; the test stays as set for the effects drawn after it.
 */
#include "effects/StencilStatusEffect.h"

#include <memory>
#include <utility>

#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"scissor", ValueKind::Bool},
};

} // namespace

constinit const EffectDescriptor StencilStatusEffect::descriptor{
    .type = {.keyword = "stencil_status", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<StencilStatusEffect>(std::move(header), values.flag("scissor"));
    },
};

StencilStatusEffect::StencilStatusEffect(EffectHeader header, bool scissor)
    : Effect(std::move(header)), scissor(scissor)
{
}

void StencilStatusEffect::render(std::uint32_t)
{
    render::current().set(render::Capability::ScissorTest, scissor);
}
