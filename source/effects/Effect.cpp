#include "effects/Effect.h"

#include <utility>

Effect::Effect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer)
    : stage(stage), name(std::move(name)), begin(begin), end(end), layer(layer)
{
}

void Effect::prepare(std::uint32_t) {}

void Effect::finish(std::uint32_t) {}

void Effect::timeJumped(std::uint32_t) {}
