/*
 * Reads finished frames back from the GL context, either straight into memory or through two
 * pixel-pack buffers used in turn. start issues a read and counts it; take copies out a frame and
 * counts that. With buffers, both counters pick a buffer modulo two, so take gets the frames in
 * the order start read them, and start may run at most two ahead. In direct mode, take copies
 * whatever the last start read.
 */
#include "demo/PixelReader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "platform/GLSurface.h"

namespace {

constexpr std::size_t BufferCount = 2;

struct BufferFunctions {
    PFNGLGENBUFFERSPROC generate = nullptr;
    PFNGLDELETEBUFFERSPROC remove = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLMAPBUFFERPROC map = nullptr;
    PFNGLUNMAPBUFFERPROC unmap = nullptr;

    // Buffered reading needs all six entry points; if any one is missing, the constructor falls
    // back to direct reads.
    bool complete() const { return generate && remove && bind && data && map && unmap; }
};

using platform::fetchEntryPoint;

const BufferFunctions& bufferFunctions()
{
    // A function-local static, so the entry points are looked up once, on first use, and shared by
    // every reader.
    static const BufferFunctions functions = [] {
        BufferFunctions found;
        fetchEntryPoint("glGenBuffers", &found.generate);
        fetchEntryPoint("glDeleteBuffers", &found.remove);
        fetchEntryPoint("glBindBuffer", &found.bind);
        fetchEntryPoint("glBufferData", &found.data);
        fetchEntryPoint("glMapBuffer", &found.map);
        fetchEntryPoint("glUnmapBuffer", &found.unmap);
        return found;
    }();
    return functions;
}

} // namespace

// The byte count is width * height * bytesPerPixel, worked out in size_t so that large frames do
// not overflow int.
PixelReader::PixelReader(int width, int height, bool buffered, PixelLayout layout)
    : width(width),
      height(height),
      format(layout == PixelLayout::Bgra ? GL_BGRA : GL_RGB),
      bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel(layout))
{
    const BufferFunctions& gl = bufferFunctions();
    // Without pixel-buffer objects, reading directly gives the same pixels, only slower.
    if (!buffered || !gl.complete()) {
        direct.resize(bytes);
        return;
    }
    buffers.resize(BufferCount);
    gl.generate(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (const unsigned int buffer : buffers) {
        gl.bind(GL_PIXEL_PACK_BUFFER, buffer);
        // Gives each buffer storage for one whole frame, with no initial data and a stream-read
        // usage hint.
        gl.data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    }
    // Unbinds so that later glReadPixels calls elsewhere write to memory, not into a pack buffer.
    gl.bind(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReader::~PixelReader()
{
    if (!buffers.empty()) {
        bufferFunctions().remove(static_cast<GLsizei>(buffers.size()), buffers.data());
    }
}

void PixelReader::start()
{
    // Alignment 1 keeps rows unpadded to match bytes: 1001 RGB pixels make a 3003-byte row rather
    // than one padded to 3004.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A frame buffer of the player's own has its picture in its one colour buffer.
    GLint frameBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &frameBuffer);
    glReadBuffer(frameBuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    if (buffers.empty()) {
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, direct.data());
    } else {
        const BufferFunctions& gl = bufferFunctions();
        gl.bind(GL_PIXEL_PACK_BUFFER, buffers[started % buffers.size()]);
        // With a pack buffer bound, the null pointer means offset 0 within that buffer, so the
        // read can finish while the caller goes on.
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
        gl.bind(GL_PIXEL_PACK_BUFFER, 0);
    }
    ++started;
}

bool PixelReader::take(std::vector<std::uint8_t>& out)
{
    out.resize(bytes);
    if (buffers.empty()) {
        std::memcpy(out.data(), direct.data(), bytes);
        ++taken;
        return true;
    }
    {
        const BufferFunctions& gl = bufferFunctions();
        gl.bind(GL_PIXEL_PACK_BUFFER, buffers[taken % buffers.size()]);
        // Mapping waits, if needed, until the read that start issued into this buffer has
        // finished.
        const void* mapped = gl.map(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        if (mapped != nullptr) {
            std::memcpy(out.data(), mapped, bytes);
            gl.unmap(GL_PIXEL_PACK_BUFFER);
        }
        gl.bind(GL_PIXEL_PACK_BUFFER, 0);
        ++taken;
        // On a failed map, out keeps its earlier contents and false is returned; taken still
        // advances, so the next take reads the other buffer.
        return mapped != nullptr;
    }
}
