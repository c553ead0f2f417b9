#include "effects/scene/TelevisionEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/ScreenSpace.h"

TelevisionEffect::TelevisionEffect(EffectHeader header, Param alpha)
    : Effect(std::move(header)), alpha(std::move(alpha))
{
}

void TelevisionEffect::render(std::uint32_t time)
{
    const WindowSize window = stage->windowSize();
    glLoadIdentity();
    openScreenSpace(window.width, window.height);
    // Texturing stays on with whatever texture and coordinate earlier effects left, which
    // modulate the bands.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, alpha.valueAt(time));
    const float right = static_cast<float>(window.width);
    // Bands of two of the script's pixels every four, however large the frame.
    const double scale = stage->scriptScale().y;
    for (int band = 0; 4.0 * band * scale < window.height; ++band) {
        const float bottom = static_cast<float>(4.0 * band * scale);
        drawPlainQuad({0.0f, bottom, right, bottom + static_cast<float>(2.0 * scale)});
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    closeScreenSpace();
}
