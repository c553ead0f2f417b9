/*
 * Reads width and height from the declaration, with ScriptPixels as the measure, and each render
 * passes them with the stage to setViewport, which applies the measure to them.
 */
#include "effects/ViewportEffect.h"

#include <memory>
#include <utility>

#include "effects/FrameState.h"

namespace {

constexpr KeySpec keys[] = {
    {"width", ValueKind::Int},
    {"height", ValueKind::Int},
};

} // namespace

constinit const EffectDescriptor ViewportEffect::descriptor{
    .type = {.keyword = "viewport", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        // The descriptor never passes a measure, so effects made from a script always use
        // ScriptPixels.
        return std::make_unique<ViewportEffect>(std::move(header), values.integer("width"), values.integer("height"));
    },
};

ViewportEffect::ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height, ViewportMeasure measure)
    : Effect(std::move(header)), width(width), height(height), measure(measure)
{
}

void ViewportEffect::render(std::uint32_t)
{
    setViewport(*stage, width, height, measure);
}
