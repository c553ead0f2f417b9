#include "effects/scene/Abstract01Effect.h"

#include <utility>

Abstract01Effect::Abstract01Effect(EffectHeader header, Param interval)
    : Effect(std::move(header)), interval(std::move(interval))
{
}

// Draws nothing and makes no call to the renderer: the frame and every state stay as they were.
void Abstract01Effect::render(std::uint32_t) {}
