#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the back buffer (or the bound frame buffer's picture) in 8-bit BGRA, bottom row first:
// what desktop GL gives without converting.
// Buffered, each read goes into a pixel-buffer object and is taken a frame later, so that the
// wait for the drawing to finish overlaps the next frame; direct, it is read at once.
class PixelReader {
public:
    PixelReader(int width, int height, bool buffered);
    ~PixelReader();
    PixelReader(const PixelReader&) = delete;
    PixelReader& operator=(const PixelReader&) = delete;

    // Starts reading the current back buffer or frame buffer.
    void start();
    // Reads started and not yet taken.
    std::size_t pending() const { return started - taken; }
    // How many reads may stay pending without stalling the next start.
    std::size_t lag() const { return buffers.empty() ? 0 : buffers.size() - 1; }
    // Copies the oldest pending read into out (width * height pixels); false when GL
    // could not hand it over.
    bool take(std::vector<std::uint8_t>& out);

    std::size_t frameBytes() const { return bytes; }

private:
    int width;
    int height;
    unsigned int format; // of GL: BGRA, or RGBA on GLES
    std::size_t bytes;
    std::vector<unsigned int> buffers; // GL buffer names; empty when direct
    std::vector<std::uint8_t> direct;
    std::size_t started = 0;
    std::size_t taken = 0;
};
