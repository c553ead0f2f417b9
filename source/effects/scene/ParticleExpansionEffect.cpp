#include "effects/scene/ParticleExpansionEffect.h"

#include <utility>

ParticleExpansionEffect::ParticleExpansionEffect(DemoSystem* owner, std::string name, std::int32_t begin,
                                                 std::int32_t end, std::int32_t layer, Texture* texture,
                                                 Param interval)
    : Effect(owner, std::move(name), begin, end, layer), texture(texture), interval(std::move(interval))
{
}

void ParticleExpansionEffect::render(std::uint32_t) {}
void ParticleExpansionEffect::move() {}
