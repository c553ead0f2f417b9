#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "script/Color.h"
#include "script/Curve.h"

// A flat colour of animated opacity over everything drawn before it.
class FadeStandardEffect : public Effect {
public:
    FadeStandardEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer,
                       Color fadeColor, Param alpha);

    // Leaves the blend function at (GL_ONE, GL_ONE).
    void render(std::uint32_t time) override;

    Param alpha;
    // Its own alpha is not used.
    Color fadeColor;
};
