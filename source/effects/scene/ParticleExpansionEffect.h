#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "effects/IntervalPhase.h"
#include "script/Curve.h"

class Texture;

// 256 textured sprites flying toward the viewer along the view axis, spinning about it, thrown
// back into the distance once they pass. The motion advances once per interval.
class ParticleExpansionEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    static constexpr std::int32_t maxParticles = 256;

    struct Particle {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float speed = 0.0f;
        float angle = 0.0f;
    };

    ParticleExpansionEffect(EffectHeader header, Texture* texture, Param interval);

    void render(std::uint32_t time) override;

    // One motion step over all particles, respawning those that passed the viewer.
    void move();

    Texture* texture;
    Param interval;
    IntervalPhase intervalPhase;
    std::int32_t particleCount = maxParticles;
    std::array<Particle, maxParticles> particles;
};
