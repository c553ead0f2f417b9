#include "effects/scene/FireEffect.h"

#include <utility>

const std::array<Color, 256> FireEffect::palette{};

FireEffect::FireEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer,
                       Param interval)
    : Effect(owner, std::move(name), begin, end, layer), interval(std::move(interval))
{
}

void FireEffect::render(std::uint32_t) {}
void FireEffect::step() {}
std::int32_t FireEffect::displayHeat(std::uint32_t x, std::uint32_t y) const { return display[y * width + x]; }
std::uint32_t FireEffect::paletteIndex(std::int32_t) { return 254; }
