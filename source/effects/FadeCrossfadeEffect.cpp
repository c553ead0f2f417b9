#include "effects/FadeCrossfadeEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/ScreenSpace.h"

FadeCrossfadeEffect::FadeCrossfadeEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                         Param alpha)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), captureBefore(newCapture()),
      captureAfter(newCapture()), alpha(std::move(alpha))
{
}

void FadeCrossfadeEffect::render(std::uint32_t time)
{
    captureBefore.render(time);
    // The effects after this one draw on black.
    captureClear.render(time);
}

void FadeCrossfadeEffect::finish(std::uint32_t time)
{
    glPushMatrix();
    const float weight = alpha.valueAt(time);
    captureAndRestore(captureAfter, time);
    const WindowSize window = stage->windowSize();
    const float width = static_cast<float>(window.width);
    const float height = static_cast<float>(window.height);
    {
        ScreenSpace bracket(window.width, window.height);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        captureBefore.bind();
        glLoadIdentity();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        drawFullQuad(width, height);
        captureAfter.bind();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f - weight);
        drawFullQuad(width, height);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
    glPopMatrix();
}
