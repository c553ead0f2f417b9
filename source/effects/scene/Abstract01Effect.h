#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Curve.h"

// A valid script type that draws nothing; its interval is kept but not used.
class Abstract01Effect : public Effect {
public:
    static const EffectDescriptor descriptor;

    Abstract01Effect(EffectHeader header, Param interval);

    void render(std::uint32_t time) override;

    Param interval;
};
