#include "effects/scene/SequenceEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/ScreenSpace.h"
#include "effects/Stage.h"

namespace {
constexpr float SequenceDepth = -4.0f;
}

SequenceEffect::SequenceEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                               std::int32_t layer, Param x, Param y, Param z, Param width, Param height, Param angleX,
                               Param angleY, Param angleZ, Param alpha, Param interval,
                               std::vector<std::string> frames)
    : BitmapEffect(stage, std::move(name), begin, end, layer, nullptr, std::move(x), std::move(y), std::move(z),
                   std::move(width), std::move(height), std::move(angleX), std::move(angleY), std::move(angleZ),
                   std::move(alpha)),
      interval(std::move(interval)), frames(std::move(frames)),
      frameCount(static_cast<std::uint32_t>(this->frames.size())), current(frameCount == 0 ? 0 : frameCount - 1)
{
    pushBack = SequenceDepth;
}

void SequenceEffect::render(std::uint32_t time)
{
    if (intervalPhase.update(time, interval.valueAt(time))) {
        current = current + 1 >= frameCount ? 0 : current + 1;
    }
    intervalPhase.store();
    // Looked up at every render; a name that is not in the library shows nothing.
    texture = current < frameCount ? stage->findTexture(frames[current]) : nullptr;
    if (!place(time)) {
        return;
    }
    glColor4f(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    endDrawing();
}
