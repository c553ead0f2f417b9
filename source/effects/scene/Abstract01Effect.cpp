#include "effects/scene/Abstract01Effect.h"

#include <utility>

Abstract01Effect::Abstract01Effect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                                   std::int32_t layer, Param interval)
    : Effect(stage, std::move(name), begin, end, layer), interval(std::move(interval))
{
}

// Draws nothing and makes no GL call: the frame and every state stay as they were.
void Abstract01Effect::render(std::uint32_t) {}
