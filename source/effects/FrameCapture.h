#pragma once

#include <cstdint>
#include <memory>

#include "media/RenderTexture.h"

// Copies the capture region (the frame buffer from (0, 0), texture-sized) into a texture of its
// own, for the effects that draw what came before them transformed.
class FrameCapture {
public:
    // With a stock, the texture comes from it and goes back to it; null: the driver's.
    FrameCapture(std::int32_t width, std::int32_t height, RenderTextureStock* stock);

    // Leaves the texture bound.
    void capture();
    // Binds the texture without capturing.
    void bind() const { texture->bind(); }

private:
    // Through a pointer, so that a capture can move.
    std::unique_ptr<RenderTexture> texture;
};
