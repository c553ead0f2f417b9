/*
 * Wraps a render::FrameBuffer that each RenderTarget owns, passing every call straight to it,
 * while largestFrameSide asks the current renderer.
 */
#include "media/RenderTarget.h"

#include <utility>

#include "render/FrameBuffer.h"
#include "render/Renderer.h"

std::unique_ptr<RenderTarget> RenderTarget::create(int width, int height, int bits, std::string* error)
{
    // The frame buffer's own create fills *error when it fails. A null here makes create return
    // null, so no RenderTarget ever holds an empty frame.
    std::unique_ptr<render::FrameBuffer> frame = render::FrameBuffer::create(width, height, bits, error);
    if (!frame) {
        return nullptr;
    }
    return std::unique_ptr<RenderTarget>(new RenderTarget(std::move(frame)));
}

RenderTarget::RenderTarget(std::unique_ptr<render::FrameBuffer> frame) : frame(std::move(frame)) {}

RenderTarget::~RenderTarget() = default;

void RenderTarget::bind() const { frame->bind(); }

void RenderTarget::showInWindow(int left, int bottom) const { frame->showInWindow(left, bottom); }

void RenderTarget::bindWindow() { render::FrameBuffer::bindWindow(); }

int RenderTarget::width() const { return frame->width(); }

int RenderTarget::height() const { return frame->height(); }

int largestFrameSide() { return render::current().largestFrameSide(); }
