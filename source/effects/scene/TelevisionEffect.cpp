#include "effects/scene/TelevisionEffect.h"

#include <utility>

TelevisionEffect::TelevisionEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end,
                                   std::int32_t layer, Param alpha)
    : Effect(owner, std::move(name), begin, end, layer), alpha(std::move(alpha))
{
}

void TelevisionEffect::render(std::uint32_t) {}
