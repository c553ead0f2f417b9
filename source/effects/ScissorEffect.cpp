#include "effects/ScissorEffect.h"

#include <utility>

#include "effects/FrameState.h"

ScissorEffect::ScissorEffect(EffectHeader header, Param x, Param y, Param width, Param height)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), width(std::move(width)), height(std::move(height))
{
}

void ScissorEffect::render(std::uint32_t time)
{
    setScissor(*stage, x.valueAt(time), y.valueAt(time), width.valueAt(time), height.valueAt(time));
}
