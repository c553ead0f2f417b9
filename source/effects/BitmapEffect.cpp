#include "effects/BitmapEffect.h"

#include <GL/gl.h>

#include <utility>

BitmapEffect::BitmapEffect(EffectHeader header, Texture* texture, Param x, Param y, Param z, Param width, Param height,
                           Param angleX, Param angleY, Param angleZ, Param alpha)
    : Effect(std::move(header)), x(std::move(x)), y(std::move(y)), z(std::move(z)), width(std::move(width)),
      height(std::move(height)), angleX(std::move(angleX)), angleY(std::move(angleY)), angleZ(std::move(angleZ)),
      alpha(std::move(alpha)), texture(texture)
{
}

bool BitmapEffect::place(std::uint32_t time) const
{
    if (texture == nullptr) {
        return false;
    }
    glLoadIdentity();
    if (pushBack != 0.0f) {
        glTranslatef(0.0f, 0.0f, pushBack);
    }
    glTranslatef(x.valueAt(time), y.valueAt(time), z.valueAt(time));
    glScalef(width.valueAt(time), height.valueAt(time), 1.0f);
    glRotatef(angleX.valueAt(time), 1.0f, 0.0f, 0.0f);
    glRotatef(angleY.valueAt(time), 0.0f, 1.0f, 0.0f);
    glRotatef(angleZ.valueAt(time), 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Overlays cover what lies behind them whatever its depth.
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture->glName());
    return true;
}

void BitmapEffect::endDrawing()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
