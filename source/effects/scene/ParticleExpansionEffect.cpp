#include "effects/scene/ParticleExpansionEffect.h"

#include <memory>
#include <utility>

#include "effects/Random.h"
#include "effects/scene/BlendedOverlay.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"texture", ValueKind::TextureName},
    {"interval", ValueKind::Param},
};

// A value r in [0, range) and then a coin: r + oddBase when the coin is odd, evenBase - r when
// it is even. Every random position, speed and angle of the particles is drawn this way.
float draw(float range, float oddBase, float evenBase)
{
    const float r = static_cast<float>(demoRandom() % 8192) * range / 8192.0f;
    return demoRandom() % 2 != 0 ? r + oddBase : evenBase - r;
}

// The sprite's square, two units a side, facing the viewer at the particle's place.
void drawSprite(render::Renderer& renderer, const ParticleExpansionEffect::Particle& particle)
{
    renderer.begin(render::Primitive::Quads);
    renderer.texCoord(0.0f, 0.0f);
    renderer.vertex(particle.x - 1.0f, particle.y - 1.0f, particle.z);
    renderer.texCoord(0.0f, 1.0f);
    renderer.vertex(particle.x - 1.0f, particle.y + 1.0f, particle.z);
    renderer.texCoord(1.0f, 1.0f);
    renderer.vertex(particle.x + 1.0f, particle.y + 1.0f, particle.z);
    renderer.texCoord(1.0f, 0.0f);
    renderer.vertex(particle.x + 1.0f, particle.y - 1.0f, particle.z);
    renderer.end();
}

} // namespace

constinit const EffectDescriptor ParticleExpansionEffect::descriptor{
    .type = {.keyword = "particle_expansion", .keys = keys},
    // Its particles move on from earlier renders, thrown at random when made.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<ParticleExpansionEffect>(std::move(header), values.texture("texture"),
                                                         values.param("interval"));
    },
};

ParticleExpansionEffect::ParticleExpansionEffect(EffectHeader header, Texture* texture, Param interval)
    : Effect(std::move(header)), texture(texture), interval(std::move(interval))
{
    for (Particle& particle : particles) {
        particle.z = draw(128.5f, -512.0f, -255.0f);
        particle.y = draw(4.0f, -5.0f, 5.0f);
        particle.x = draw(4.0f, -5.0f, 5.0f);
        particle.speed = draw(5.0f, 0.0f, 10.0f);
        // Two more values the motion does not use, drawn all the same so that every later
        // effect receives the same numbers.
        draw(0.1f, 0.0f, 0.0f);
        draw(0.1f, 0.0f, 0.0f);
        particle.angle = draw(180.0f, 0.0f, 360.0f);
    }
}

void ParticleExpansionEffect::move()
{
    for (Particle& particle : particles) {
        particle.z += particle.speed;
        particle.angle += 1.0f;
        if (particle.z > 0.0f) {
            particle.z = draw(383.5f, -512.0f, 255.0f);
            particle.y = draw(0.5f, -10.0f, 10.0f);
            particle.x = draw(0.5f, -10.0f, 10.0f);
        }
    }
}

void ParticleExpansionEffect::render(std::uint32_t time)
{
    if (intervalPhase.update(time, interval.valueAt(time))) {
        move();
    }
    intervalPhase.store();
    // Without a sprite image there is nothing to show; the motion still runs.
    if (texture == nullptr) {
        return;
    }
    render::Renderer& renderer = render::current();
    beginBlendedOverlay(renderer);
    texture->bind();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    for (const Particle& particle : particles) {
        renderer.loadIdentity();
        renderer.rotate(particle.angle, 0.0f, 0.0f, 1.0f);
        drawSprite(renderer, particle);
    }
    endBlendedOverlay(renderer);
}
