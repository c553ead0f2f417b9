#include "effects/ViewportEffect.h"

#include <GL/gl.h>

#include <utility>

#include "effects/Stage.h"

ViewportEffect::ViewportEffect(EffectHeader header, std::int32_t width, std::int32_t height, ViewportMeasure measure)
    : Effect(std::move(header)), width(width), height(height), measure(measure)
{
}

void ViewportEffect::render(std::uint32_t)
{
    if (measure == ViewportMeasure::WholeFrame) {
        const WindowSize frame = stage->windowSize();
        glViewport(0, 0, frame.width, frame.height);
        return;
    }
    if (measure == ViewportMeasure::FramePixels) {
        glViewport(0, 0, width, height);
        return;
    }
    const ScriptScale scale = stage->scriptScale();
    glViewport(0, 0, scaleSpan(0, width, scale.x).length, scaleSpan(0, height, scale.y).length);
}
