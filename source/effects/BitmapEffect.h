#pragma once

#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "media/Texture.h"
#include "script/Curve.h"
#include "script/DeclaredValues.h"

// A texture on a flat, transparent square placed, scaled and rotated in the 3D scene.
// The unscaled square spans -1 to 1 on both axes.
class BitmapEffect : public Effect {
public:
    BitmapEffect(EffectHeader header, Texture* texture, Param x, Param y, Param z, Param width, Param height,
                 Param angleX, Param angleY, Param angleZ, Param alpha);

    // The script's keys of the square, in the order the constructor takes them.
    static constexpr KeySpec squareKeys[] = {
        {"x", ValueKind::Param},      {"y", ValueKind::Param},      {"z", ValueKind::Param},
        {"width", ValueKind::Param},  {"height", ValueKind::Param}, {"angleX", ValueKind::Param},
        {"angleY", ValueKind::Param}, {"angleZ", ValueKind::Param}, {"alpha", ValueKind::Param},
    };

    Param x;
    Param y;
    Param z;
    Param width;
    Param height;
    // Degrees.
    Param angleX;
    Param angleY;
    Param angleZ;
    Param alpha;
    // Not owned; null draws nothing.
    Texture* texture;

protected:
    // How far the square is pushed back along z before its own placement.
    float pushBack = 0.0f;

    // Loads the square's modelview (neither pushed nor popped) and the blending state, binds
    // the texture. False, with nothing changed, when there is no texture to draw.
    bool place(std::uint32_t time) const;
    // Back to the state the other effects expect.
    static void endDrawing();
};
