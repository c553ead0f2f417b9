#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "script/Curve.h"

// Scan lines: black bands two pixels high every four pixels, blended over the frame.
class TelevisionEffect : public Effect {
public:
    TelevisionEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer,
                     Param alpha);

    void render(std::uint32_t time) override;

    Param alpha;
};
