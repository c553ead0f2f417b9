/*
 * Registers the scissor effect with four animated keys. At each render it clips what is drawn next
 * to their values at that time.
 */
#include "effects/ScissorEffect.h"

#include <memory>
#include <utility>

#include "effects/FrameState.h"

namespace {

// These names must match the values.param lookups in make.
constexpr KeySpec keys[] = {
    {"x", ValueKind::Param},
    {"y", ValueKind::Param},
    {"width", ValueKind::Param},
    {"height", ValueKind::Param},
};

} // namespace

constinit const EffectDescriptor ScissorEffect::descriptor{
    .type = {.keyword = "scissor", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<ScissorEffect>(std::move(header), values.param("x"), values.param("y"),
                                               values.param("width"), values.param("height"));
    },
};

ScissorEffect::ScissorEffect(EffectHeader header, Param x, Param y, Param width, Param height)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), width(std::move(width)), height(std::move(height))
{
}

void ScissorEffect::render(std::uint32_t time)
{
    // All four Params are read at the same time, so the rectangle moves as one.
    setScissor(*stage, x.valueAt(time), y.valueAt(time), width.valueAt(time), height.valueAt(time));
}
