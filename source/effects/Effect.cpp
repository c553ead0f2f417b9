/*
 * Copies an effect's header into its fields, and gives prepare, finish and timeJumped bodies that
 * do nothing.
 */
#include "effects/Effect.h"

#include <utility>

Effect::Effect(EffectHeader header)
    : stage(header.stage), name(std::move(header.name)), begin(header.begin), end(header.end), layer(header.layer)
{
}

void Effect::prepare(std::uint32_t) {}

void Effect::finish(std::uint32_t) {}

void Effect::timeJumped(std::uint32_t) {}
