#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "script/Color.h"

class Model;

// A 3DS model animated by its own keyframes, seen through its first camera and lit by its own
// lights. Object nodes are recorded as meshes the first time they are drawn; the model keeps the
// meshes, so every effect showing the same model shares them.
class SceneStandardEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    SceneStandardEffect(EffectHeader header, Model* model, bool lighting, bool wireframe, Color wireColor);

    void render(std::uint32_t time) override;
    void timeJumped(std::uint32_t time) override;

    Model* model;
    float frame = 0.0f;
    bool lighting;
    bool wireframe;
    Color wireColor;
    std::uint32_t step = 0;
    // Starts at step 0, so a first render inside the first 20 ms shows frame 0 and does not
    // advance; the first render of a later step advances by one frame.
    std::uint32_t lastStep = 0;
    // Set by a jump in time: the next render takes the pose a run rendering every step would
    // show there.
    bool resync = false;

private:
    // Lights, camera and nodes; false when the model has no file, camera or target to draw.
    bool drawScene();
    void setUpLights() const;
    void drawObject(std::size_t object) const;
    void advanceFrame();
    void resyncFrame();
};
