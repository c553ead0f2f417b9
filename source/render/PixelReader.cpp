/*
 * Reads the bound target's picture as 8-bit pixels, either straight into a CPU vector or through a
 * ring of pixel-pack buffers. start issues a read into the next slot and take copies out the
 * oldest unread one. Both advance counters that index the ring modulo its size: with two buffers,
 * read n goes to buffer n % 2, so takes must come in the same order as starts. On GLES the data
 * arrives as RGBA, and take swaps red and blue to give BGRA.
 */
#include "render/PixelReader.h"

#include <cstring>
#include <utility>

#include "render/Backend.h"
#include "render/GLHeaders.h"
#include "render/Renderer.h"

namespace {

constexpr std::size_t BufferCount = 2;

// GLES hands over RGBA only: BGRA is then made here.
void swapRedAndBlue(std::uint8_t* pixels, std::size_t bytes)
{
    // Steps one 4-byte pixel at a time, and a trailing partial pixel is left alone.
    for (std::size_t at = 0; at + 3 < bytes; at += 4) {
        std::swap(pixels[at], pixels[at + 2]);
    }
}

} // namespace

// bytes is computed in size_t, so width * height * 4 stays exact even when it exceeds an int.
PixelReader::PixelReader(int width, int height, bool buffered)
    : width(width),
      height(height),
      format(render::current().isEmbedded() ? GL_RGBA : GL_BGRA),
      bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    if (!buffered) {
        direct.resize(bytes);
        return;
    }
    // Each buffer is sized for a whole frame with no data. GL_STREAM_READ marks it as written once
    // by GL and read back once.
    buffers.resize(BufferCount);
    glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (const unsigned int buffer : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    }
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer.
    // Unbinding keeps the direct path and other reads on client memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReader::~PixelReader()
{
    if (!buffers.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    }
}

void PixelReader::start()
{
    render::current().flush();
    // Rows are packed without padding, so each row is exactly width * 4 bytes and the frame fits
    // in bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A frame buffer of the player's own has its picture in its one colour buffer.
    glReadBuffer(render::Backend::current().boundFrameBuffer() != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    if (buffers.empty()) {
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, direct.data());
    } else {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[started % buffers.size()]);
        // With a pack buffer bound, the last argument is offset 0 into it, and the call need not
        // wait for drawing to finish.
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ++started;
}

bool PixelReader::take(std::vector<std::uint8_t>& out)
{
    out.resize(bytes);
    if (buffers.empty()) {
        std::memcpy(out.data(), direct.data(), bytes);
        ++taken;
        if (format == GL_RGBA) {
            swapRedAndBlue(out.data(), bytes);
        }
        return true;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[taken % buffers.size()]);
    // Mapping waits until the read into that buffer has finished, if it has not already.
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (mapped != nullptr) {
        std::memcpy(out.data(), mapped, bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // taken advances even when mapping fails, so that read is dropped and the next take moves on
    // to the following buffer.
    ++taken;
    if (mapped != nullptr && format == GL_RGBA) {
        swapRedAndBlue(out.data(), bytes);
    }
    return mapped != nullptr;
}
