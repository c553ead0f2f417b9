#include "effects/FadeStandardEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/ScreenSpace.h"

FadeStandardEffect::FadeStandardEffect(EffectHeader header, Color fadeColor, Param alpha)
    : Effect(std::move(header)), alpha(std::move(alpha)), fadeColor(fadeColor)
{
}

void FadeStandardEffect::render(std::uint32_t time)
{
    const float opacity = alpha.valueAt(time);
    const WindowSize window = stage->windowSize();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    {
        ScreenSpace bracket(window.width, window.height);
        glLoadIdentity();
        glColor4f(fadeColor.red, fadeColor.green, fadeColor.blue, opacity);
        drawPlainQuad({0.0f, 0.0f, static_cast<float>(window.width), static_cast<float>(window.height)});
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Later effects that blend additively rely on finding this function set.
    glBlendFunc(GL_ONE, GL_ONE);
}
