#include "effects/ViewportEffect.h"

#include <utility>

#include "effects/FrameState.h"

ViewportEffect::ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height, ViewportMeasure measure)
    : Effect(std::move(header)), width(width), height(height), measure(measure)
{
}

void ViewportEffect::render(std::uint32_t)
{
    setViewport(*stage, width, height, measure);
}
