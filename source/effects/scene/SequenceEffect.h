#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/BitmapEffect.h"
#include "effects/EffectDescriptor.h"
#include "effects/IntervalPhase.h"
#include "script/Curve.h"

// A flip-book of textures on one quad in the 3D view, stepping to the next image once per
// interval and wrapping after the last. Placed like a bitmap, four units further back.
class SequenceEffect : public BitmapEffect {
public:
    static const EffectDescriptor descriptor;

    SequenceEffect(EffectHeader header, Param x, Param y, Param z, Param width, Param height, Param angleX,
                   Param angleY, Param angleZ, Param alpha, Param interval, std::vector<std::string> frames);

    void render(std::uint32_t time) override;
    void timeJumped(std::uint32_t time) override;

    Param interval;
    std::vector<std::string> frames;
    std::uint32_t frameCount;
    // Starts one before the first image: the first render counts as a new period (as every
    // interval effect's does) and wraps it to image 0.
    std::uint32_t current;
    IntervalPhase intervalPhase;
    // Set by a jump in time: the next render shows the image that belongs to its time.
    bool resync = false;

private:
    // The image a run from the effect's begin shows at `time`: one more per interval passed.
    std::uint32_t imageAt(std::uint32_t time, float interval) const;
};
