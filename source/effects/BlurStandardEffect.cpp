#include "effects/BlurStandardEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"

namespace {

constexpr float CopyOpacity = 0.3f;

} // namespace

BlurStandardEffect::BlurStandardEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                       Param times, Param displacement)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), capture(newCapture()), times(std::move(times)),
      displacement(std::move(displacement))
{
}

void BlurStandardEffect::prepare(std::uint32_t time)
{
    captureClear.render(time);
    smallViewport.render(time);
}

void BlurStandardEffect::render(std::uint32_t time)
{
    const std::int32_t rounds = countPerFrame(times.valueAt(time));
    const float shift = displacement.valueAt(time);
    capture.render(time);
    captureClear.render(time);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    {
        ScreenSpace bracket(textureSizeX, textureSizeY);
        capture.bind();
        for (std::int32_t round = 0; round < rounds; ++round) {
            pass(shift, 0.0f);
            capture.render(time);
            pass(0.0f, shift);
            capture.render(time);
        }
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    // The texture already holds the last pass. Capturing the region again would, with no
    // rounds, take the region just cleared and show black instead of the picture.
    windowViewport.render(time);
    captureClear.render(time);
    glDisable(GL_SCISSOR_TEST);

    const WindowSize window = stage->windowSize();
    ScreenSpace bracket(window.width, window.height);
    glEnable(GL_TEXTURE_2D);
    capture.bind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(static_cast<float>(window.width), static_cast<float>(window.height));
    glDisable(GL_TEXTURE_2D);
}

// Leaves 0.7 of the picture and 0.3 of a copy widened by dx on both sides and raised by dy.
void BlurStandardEffect::pass(float dx, float dy) const
{
    const float width = static_cast<float>(textureSizeX);
    const float height = static_cast<float>(textureSizeY);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(width, height);
    glColor4f(1.0f, 1.0f, 1.0f, CopyOpacity);
    drawTexturedQuad({-dx, dy, width + dx, height + dy}, {0.0f, 0.0f, 1.0f, 1.0f});
}
