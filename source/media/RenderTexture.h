#pragma once

#include <cstdint>

// A blank RGBA texture that screen captures copy the frame buffer into.
class RenderTexture {
public:
    RenderTexture(std::int32_t width, std::int32_t height);
    // Its owner goes while the context lives: at shutdown, or when a reload replaces it.
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    void bind() const;

    std::uint32_t glName = 0;
    std::int32_t width;
    std::int32_t height;
};
