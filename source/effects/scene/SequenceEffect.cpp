#include "effects/scene/SequenceEffect.h"

#include <utility>

SequenceEffect::SequenceEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end,
                               std::int32_t layer, Param x, Param y, Param z, Param width, Param height, Param angleX,
                               Param angleY, Param angleZ, Param alpha, Param interval,
                               std::vector<std::string> frames)
    : Effect(owner, std::move(name), begin, end, layer), x(std::move(x)), y(std::move(y)), z(std::move(z)),
      width(std::move(width)), height(std::move(height)), angleX(std::move(angleX)), angleY(std::move(angleY)),
      angleZ(std::move(angleZ)), alpha(std::move(alpha)), interval(std::move(interval)), frames(std::move(frames)),
      frameCount(static_cast<std::uint32_t>(this->frames.size())), current(frameCount == 0 ? 0 : frameCount - 1)
{
}

void SequenceEffect::render(std::uint32_t) {}
