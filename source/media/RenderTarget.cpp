#include "media/RenderTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "platform/GLSurface.h"

namespace {

// The frame-buffer entry points beyond GL 1.1, looked up in the context that first asks.
struct FrameBufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFrameBuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFrameBuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFrameBuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC attachRenderBuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderBuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderBuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderBuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderBufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFrameBuffer = nullptr;

    bool complete() const
    {
        return genFrameBuffers && deleteFrameBuffers && bindFrameBuffer && attachRenderBuffer && checkStatus &&
               genRenderBuffers && deleteRenderBuffers && bindRenderBuffer && renderBufferStorage && blitFrameBuffer;
    }
};

const FrameBufferFunctions& frameBufferFunctions()
{
    static const FrameBufferFunctions functions = [] {
        using platform::fetchEntryPoint;
        FrameBufferFunctions found;
        fetchEntryPoint("glGenFramebuffers", &found.genFrameBuffers);
        fetchEntryPoint("glDeleteFramebuffers", &found.deleteFrameBuffers);
        fetchEntryPoint("glBindFramebuffer", &found.bindFrameBuffer);
        fetchEntryPoint("glFramebufferRenderbuffer", &found.attachRenderBuffer);
        fetchEntryPoint("glCheckFramebufferStatus", &found.checkStatus);
        fetchEntryPoint("glGenRenderbuffers", &found.genRenderBuffers);
        fetchEntryPoint("glDeleteRenderbuffers", &found.deleteRenderBuffers);
        fetchEntryPoint("glBindRenderbuffer", &found.bindRenderBuffer);
        fetchEntryPoint("glRenderbufferStorage", &found.renderBufferStorage);
        fetchEntryPoint("glBlitFramebuffer", &found.blitFrameBuffer);
        return found;
    }();
    return functions;
}

unsigned int newRenderBuffer(const FrameBufferFunctions& gl, GLenum format, int width, int height, GLenum attachment)
{
    GLuint name = 0;
    gl.genRenderBuffers(1, &name);
    gl.bindRenderBuffer(GL_RENDERBUFFER, name);
    gl.renderBufferStorage(GL_RENDERBUFFER, format, width, height);
    gl.bindRenderBuffer(GL_RENDERBUFFER, 0);
    gl.attachRenderBuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
    return name;
}

} // namespace

std::unique_ptr<RenderTarget> RenderTarget::create(int width, int height, int bits, std::string* error)
{
    const FrameBufferFunctions& gl = frameBufferFunctions();
    if (!gl.complete()) {
        *error = "this GL cannot draw into a frame buffer of its own";
        return nullptr;
    }
    // Errors left by earlier calls would be taken for this one's.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::unique_ptr<RenderTarget> target(new RenderTarget(width, height));
    gl.genFrameBuffers(1, &target->frameBuffer);
    gl.bindFrameBuffer(GL_FRAMEBUFFER, target->frameBuffer);
    // The window's formats: 5-6-5 or 8-8-8 colour without alpha, 16-bit depth.
    target->colour = newRenderBuffer(gl, bits == 16 ? GL_RGB565 : GL_RGB8, width, height, GL_COLOR_ATTACHMENT0);
    target->depth = newRenderBuffer(gl, GL_DEPTH_COMPONENT16, width, height, GL_DEPTH_ATTACHMENT);
    const bool ready = gl.checkStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    bindWindow();
    if (!ready) {
        *error = "this GL cannot draw a frame of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels";
        return nullptr;
    }
    return target;
}

RenderTarget::~RenderTarget()
{
    const FrameBufferFunctions& gl = frameBufferFunctions();
    gl.deleteFrameBuffers(1, &frameBuffer);
    const GLuint buffers[] = {colour, depth};
    gl.deleteRenderBuffers(2, buffers);
}

void RenderTarget::bind() const
{
    frameBufferFunctions().bindFrameBuffer(GL_FRAMEBUFFER, frameBuffer);
}

void RenderTarget::showInWindow(int left, int bottom) const
{
    const FrameBufferFunctions& gl = frameBufferFunctions();
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glDisable(GL_SCISSOR_TEST);
    gl.bindFrameBuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.blitFrameBuffer(0, 0, sideX, sideY, left, bottom, left + sideX, bottom + sideY, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bind();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (scissored == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void RenderTarget::bindWindow()
{
    frameBufferFunctions().bindFrameBuffer(GL_FRAMEBUFFER, 0);
}

int largestFrameSide()
{
    if (!frameBufferFunctions().complete()) {
        return 0;
    }
    GLint renderBuffer = 0;
    GLint texture = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderBuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({renderBuffer, texture, viewport[0], viewport[1]});
}
