#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>

#include "effects/Effect.h"
#include "effects/EffectValues.h"
#include "script/EffectTypes.h"

// An effect type, described beside its class: what the script reads of it and how its effect is
// made. Adding a type takes its class, its descriptor and a line in EffectDescriptors.cpp.
struct EffectDescriptor {
    EffectType type;
    // Grows state render by render, or draws from the random generator when made: one made
    // earlier would not draw what a new one does, so a reload makes it anew.
    bool carriesState;
    // Effects that draw random numbers do so here, so declarations are made in script order.
    std::unique_ptr<Effect> (*make)(EffectHeader header, const EffectValues& values);
};

// One type's keys from the parts it shares with others, in order.
template <std::size_t... Sizes>
constexpr std::array<KeySpec, (Sizes + ...)> joinedKeys(const KeySpec (&... parts)[Sizes])
{
    std::array<KeySpec, (Sizes + ...)> keys{};
    auto next = keys.begin();
    ((next = std::copy(std::begin(parts), std::end(parts), next)), ...);
    return keys;
}
