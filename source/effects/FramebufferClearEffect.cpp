#include "effects/FramebufferClearEffect.h"

#include <GL/gl.h>

#include <utility>

FramebufferClearEffect::FramebufferClearEffect(EffectHeader header, bool clearColor, bool clearStencil, bool clearDepth,
                                               Color colorValue, std::int32_t stencilValue, float depthValue)
    : Effect(std::move(header)), clearColor(clearColor), clearStencil(clearStencil), clearDepth(clearDepth),
      colorValue(colorValue), stencilValue(stencilValue), depthValue(depthValue)
{
}

void FramebufferClearEffect::render(std::uint32_t)
{
    // The clear values are set even when nothing is cleared: later clears use them.
    glClearColor(colorValue.red, colorValue.green, colorValue.blue, 0.0f);
    glClearStencil(stencilValue);
    glClearDepth(depthValue);
    GLbitfield mask = 0;
    if (clearColor) {
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (clearDepth) {
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(mask);
}
