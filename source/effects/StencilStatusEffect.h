#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"

// Switches the scissor test on or off for the effects after it; no stencil state is touched.
class StencilStatusEffect : public Effect {
public:
    StencilStatusEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                        std::int32_t layer, bool scissor);

    void render(std::uint32_t time) override;

    bool scissor;
};
