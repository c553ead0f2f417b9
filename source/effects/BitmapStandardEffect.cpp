#include "effects/BitmapStandardEffect.h"

#include <GL/gl.h>

#include "effects/ScreenSpace.h"

void BitmapStandardEffect::render(std::uint32_t time)
{
    if (!place(time)) {
        return;
    }
    glColor4f(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    endDrawing();
}
