#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "script/Curve.h"

// Clips everything drawn after it to an animated rectangle of window pixels.
class ScissorEffect : public Effect {
public:
    ScissorEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer,
                  Param x, Param y, Param width, Param height);

    void render(std::uint32_t time) override;

    Param x;
    Param y;
    Param width;
    Param height;
};
