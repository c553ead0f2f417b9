#include "effects/BitmapStandardEffect.h"

#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

void BitmapStandardEffect::render(std::uint32_t time)
{
    if (!place(time)) {
        return;
    }
    render::current().color(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    endDrawing();
}
