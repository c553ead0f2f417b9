#pragma once

#include <cstdint>

#include "render/DrawState.h"

namespace render {

// A texture object of the renderer's, owned and deleted by this handle.
class TextureObject {
public:
    TextureObject();
    ~TextureObject();
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    // Rows bottom first, tightly packed; channels 3 or 4; null pixels leave it black.
    void upload(int width, int height, int channels, const std::uint8_t* pixels);
    void setFilter(Filter filter);
    void setWrap(Wrap wrap);
    // The frame buffer's pixels from (x, y), width x height, into the texture's lower left.
    void copyFromFrame(int x, int y, int width, int height);
    int width() const { return sideX; }
    int height() const { return sideY; }
    std::uint32_t name() const { return glName; }

private:
    std::uint32_t glName = 0;
    int sideX = 0;
    int sideY = 0;
    int channelCount = 0;
};

} // namespace render
