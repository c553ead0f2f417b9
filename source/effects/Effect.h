#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/NameLibrary.h"

class Stage;

// Where and when an effect plays; every effect's constructor takes it first.
struct EffectHeader {
    // Not owned: the production playing the effect.
    Stage* stage;
    std::string name;
    std::int32_t begin;
    std::int32_t end;
    std::int32_t layer;
};

// Everything on the timeline. prepare runs for every active effect before any renders,
// finish after all have rendered.
class Effect {
public:
    explicit Effect(EffectHeader header);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void prepare(std::uint32_t time);
    virtual void render(std::uint32_t time) = 0;
    virtual void finish(std::uint32_t time);
    // Demo time was moved to `time` (a seek, a loop, a reload), on every effect, active or
    // not. Effects whose state grows render by render pick it up from there at their next
    // render, at the cost of an ordinary one.
    virtual void timeJumped(std::uint32_t time);

    // Not owned: the production playing the effect.
    Stage* stage;
    std::string name;
    std::int32_t begin;
    std::int32_t end;
    std::int32_t layer;
    // The script's keyword for the effect's type, set by whoever builds it from a declaration.
    std::string_view type;
};

using EffectMap = NameLibrary<Effect>;
