#pragma once

#include <memory>
#include <string>

namespace render {
class FrameBuffer;
} // namespace render

// A frame buffer of its own in the current GL context, with colour and depth like the window's
// (no alpha channel, so what effects capture of it reads as opaque). While bound, everything
// draws and reads there instead of in the window.
class RenderTarget {
public:
    // Null, with the reason in *error, when the GL cannot make one of that size.
    static std::unique_ptr<RenderTarget> create(int width, int height, int bits, std::string* error);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void bind() const;
    // Copies the picture into the window's frame buffer at (left, bottom), the rest of the
    // window black; the scissor and clear colour the effects left stay, and it stays bound.
    void showInWindow(int left, int bottom) const;
    // Back to the window's own frame buffer.
    static void bindWindow();

    int width() const;
    int height() const;

private:
    explicit RenderTarget(std::unique_ptr<render::FrameBuffer> frame);
    std::unique_ptr<render::FrameBuffer> frame;
};

// The widest and highest frame this GL draws into: the least of its largest render buffer,
// texture and viewport.
int largestFrameSide();
