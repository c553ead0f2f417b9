#include "effects/scene/Abstract01Effect.h"

#include <memory>
#include <utility>

namespace {

constexpr KeySpec keys[] = {
    {"interval", ValueKind::Param},
};

} // namespace

constinit const EffectDescriptor Abstract01Effect::descriptor{
    .type = {.keyword = "abstract01", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<Abstract01Effect>(std::move(header), values.param("interval"));
    },
};

Abstract01Effect::Abstract01Effect(EffectHeader header, Param interval)
    : Effect(std::move(header)), interval(std::move(interval))
{
}

// Draws nothing and makes no call to the renderer: the frame and every state stay as they were.
void Abstract01Effect::render(std::uint32_t) {}
