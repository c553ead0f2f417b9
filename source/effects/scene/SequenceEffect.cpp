#include "effects/scene/SequenceEffect.h"

#include <GL/gl.h>

#include <utility>

#include "demo/DemoSystem.h"
#include "effects/ScreenSpace.h"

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

void SequenceEffect::render(std::uint32_t time)
{
    if (intervalPhase.update(time, interval.valueAt(time))) {
        current = current + 1 >= frameCount ? 0 : current + 1;
    }
    intervalPhase.store();
    // Looked up at every render; a name that is not in the library shows nothing.
    const Texture* texture = current < frameCount ? owner->textures.find(frames[current]) : nullptr;
    if (texture == nullptr) {
        return;
    }
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -4.0f);
    glTranslatef(x.valueAt(time), y.valueAt(time), z.valueAt(time));
    glScalef(width.valueAt(time), height.valueAt(time), 1.0f);
    glRotatef(angleX.valueAt(time), 1.0f, 0.0f, 0.0f);
    glRotatef(angleY.valueAt(time), 0.0f, 1.0f, 0.0f);
    glRotatef(angleZ.valueAt(time), 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    texture->bind();
    glColor4f(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
