#pragma once

#include <cstdint>
#include <string>

#include "media/NameLibrary.h"

class Stage;

// Everything on the timeline. prepare runs for every active effect before any renders,
// finish after all have rendered.
class Effect {
public:
    Effect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void prepare(std::uint32_t time);
    virtual void render(std::uint32_t time) = 0;
    virtual void finish(std::uint32_t time);

    // Not owned: the production playing the effect.
    Stage* stage;
    std::string name;
    std::int32_t begin;
    std::int32_t end;
    std::int32_t layer;
};

using EffectMap = NameLibrary<Effect>;
