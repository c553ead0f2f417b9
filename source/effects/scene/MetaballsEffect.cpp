#include "effects/scene/MetaballsEffect.h"

#include <utility>

const std::array<std::int32_t, 256> MetaballsEffect::edgeTable{};
const std::array<std::array<std::int8_t, 16>, 256> MetaballsEffect::triangleTable{};

MetaballsEffect::MetaballsEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end,
                                 std::int32_t layer)
    : Effect(owner, std::move(name), begin, end, layer)
{
}

void MetaballsEffect::render(std::uint32_t) {}
void MetaballsEffect::simulate(std::uint32_t) {}
