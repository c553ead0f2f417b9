#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace render {

// A frame buffer of its own with colour and depth like the window's (5-6-5 or 8-8-8 colour
// without alpha, 16-bit depth). While bound, everything draws and reads there.
class FrameBuffer {
public:
    // Null, with the reason in *error, when the GL cannot make one of that size.
    static std::unique_ptr<FrameBuffer> create(int width, int height, int bits, std::string* error);
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    void bind() const;
    // Back to the window's own frame buffer.
    static void bindWindow();
    // Copies the picture into the window's frame buffer at (left, bottom), the rest of the
    // window black; the scissor and clear colour stay as they were, and this one stays bound.
    void showInWindow(int left, int bottom) const;

    int width() const { return sideX; }
    int height() const { return sideY; }

private:
    FrameBuffer(int width, int height) : sideX(width), sideY(height) {}
    int sideX;
    int sideY;
    std::uint32_t frameBuffer = 0;
    std::uint32_t colour = 0;
    std::uint32_t depth = 0;
};

} // namespace render
