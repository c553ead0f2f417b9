/*
 * Builds an off-screen GL frame buffer with a colour and a depth render buffer, checks that it is
 * complete, and moves drawing and reading between it and the window. Each entry point first
 * flushes the Renderer's batched vertices, so they land in whichever target was bound when they
 * were given. Binding goes through Backend so that its record of the bound frame buffer stays
 * true. create and showInWindow bind GL directly for a moment, then hand the binding back to what
 * Backend records or set it through Backend.
 */
#include "render/FrameBuffer.h"

#include "render/Backend.h"
#include "render/GLHeaders.h"
#include "render/Renderer.h"

namespace render {

namespace {

// Needs a frame buffer bound to GL_FRAMEBUFFER, because the new storage is attached to whatever is
// bound there. The render-buffer binding is reset to 0 before attaching.
GLuint newRenderBuffer(GLenum format, int width, int height, GLenum attachment)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
    return name;
}

} // namespace

std::unique_ptr<FrameBuffer> FrameBuffer::create(int width, int height, int bits, std::string* error)
{
    // Flushes first so that batched vertices are drawn into the target bound now, not into this
    // new one.
    Renderer::current().flush();
    // Errors left by earlier calls would be taken for this one's.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::unique_ptr<FrameBuffer> made(new FrameBuffer(width, height));
    glGenFramebuffers(1, &made->frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, made->frameBuffer);
    made->colour = newRenderBuffer(bits == 16 ? GL_RGB565 : GL_RGB8, width, height, GL_COLOR_ATTACHMENT0);
    made->depth = newRenderBuffer(GL_DEPTH_COMPONENT16, width, height, GL_DEPTH_ATTACHMENT);
    // Both the status and the error flag must pass. A storage call that fails leaves an error that
    // the status alone may not show.
    const bool ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    // GL is rebound to what Backend records, because Backend was never told of this temporary
    // binding.
    glBindFramebuffer(GL_FRAMEBUFFER, Backend::current().boundFrameBuffer());
    if (!ready) {
        *error = "this GL cannot draw a frame of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels";
        // made is destroyed here, so its destructor deletes the names generated above.
        return nullptr;
    }
    return made;
}

FrameBuffer::~FrameBuffer()
{
    Backend* backend = Backend::find();
    // Backend is told of the unbinding, so its record never names a deleted frame buffer. When
    // find gives none, only the GL names are deleted.
    if (backend != nullptr && backend->boundFrameBuffer() == frameBuffer) {
        backend->bindFrameBuffer(0);
    }
    glDeleteFramebuffers(1, &frameBuffer);
    const GLuint buffers[] = {colour, depth};
    glDeleteRenderbuffers(2, buffers);
}

void FrameBuffer::bind() const
{
    Renderer::current().flush();
    Backend::current().bindFrameBuffer(frameBuffer);
}

void FrameBuffer::bindWindow()
{
    Renderer::current().flush();
    Backend::current().bindFrameBuffer(0);
}

void FrameBuffer::showInWindow(int left, int bottom) const
{
    Renderer& renderer = Renderer::current();
    renderer.flush();
    // The Renderer's scissor flag is read so that GL's test can be turned back on afterwards.
    // While the test is on, the clear and the blit would be cut to the scissor box.
    const bool scissored = renderer.isEnabled(Capability::ScissorTest);
    glDisable(GL_SCISSOR_TEST);
    // Read from this one whatever was bound: the window copied onto itself overlaps.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Renderer keeps its own clear colour and passes it to Backend::clear on each clear.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Both rectangles are the same size, so GL_NEAREST copies pixel for pixel. For example, a 640
    // x 480 frame at (10, 20) fills window pixels 10..649 by 20..499.
    glBlitFramebuffer(0, 0, sideX, sideY, left, bottom, left + sideX, bottom + sideY, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Leaves this one bound through Backend, whatever was bound before the call.
    Backend::current().bindFrameBuffer(frameBuffer);
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
    }
}

} // namespace render
