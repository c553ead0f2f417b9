#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/Effect.h"

// The effects whose window [begin, end] holds time (compared as signed milliseconds), in name
// order and then comb-sorted by layer. active is cleared and refilled; its storage is reused.
void selectActive(std::uint32_t time, const EffectMap& effects, std::vector<Effect*>& active);

// Orders by ascending layer. Not stable: equal layers end up in the order these exact steps
// give, which productions depend on for what covers what.
void combSort(std::span<Effect*> list);

// Tells every effect, active or not, that demo time was moved to `time`.
void announceJump(const EffectMap& effects, std::uint32_t time);

// prepare on all, then render on all, then finish on all.
void drawEffects(std::span<Effect* const> active, std::uint32_t time);
