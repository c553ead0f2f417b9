#include "effects/BlurMotionEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/ScreenSpace.h"

BlurMotionEffect::BlurMotionEffect(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY,
                                   Param interval, float newAlpha)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), captureScene(newCapture()),
      captureTrail(newCapture()), newAlpha(newAlpha), interval(std::move(interval))
{
}

void BlurMotionEffect::render(std::uint32_t time)
{
    const bool wrapped = timing.update(time, interval.valueAt(time));
    glPushMatrix();
    captureScene.render(time);
    captureClear.render(time);
    {
        const float width = static_cast<float>(textureSizeX);
        const float height = static_cast<float>(textureSizeY);
        ScreenSpace bracket(textureSizeX, textureSizeY);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glLoadIdentity();
        captureScene.bind();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        drawFullQuad(width, height);
        if (wrapped) {
            captureTrail.bind();
            glColor4f(1.0f, 1.0f, 1.0f, newAlpha);
            drawFullQuad(width, height);
            captureTrail.render(time);
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    windowViewport.render(time);
    captureClear.render(time);
    {
        const WindowSize window = stage->windowSize();
        ScreenSpace bracket(window.width, window.height);
        glEnable(GL_TEXTURE_2D);
        glLoadIdentity();
        captureTrail.bind();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        drawFullQuad(static_cast<float>(window.width), static_cast<float>(window.height));
        glDisable(GL_TEXTURE_2D);
    }
    glPopMatrix();
    timing.store();
}
