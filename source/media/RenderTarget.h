#pragma once

#include <memory>
#include <string>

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

    int width() const { return sideX; }
    int height() const { return sideY; }

private:
    RenderTarget(int width, int height) : sideX(width), sideY(height) {}

    int sideX;
    int sideY;
    unsigned int frameBuffer = 0;
    unsigned int colour = 0;
    unsigned int depth = 0;
};

// The widest and highest frame this GL draws into: the least of its largest render buffer,
// texture and viewport. 0 when the GL has no frame-buffer objects.
int largestFrameSide();
