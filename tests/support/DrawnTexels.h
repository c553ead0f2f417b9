#pragma once

#include <cstdint>
#include <vector>

#include "render/Renderer.h"
#include "render/TextureObject.h"

class DemoSystem;
class Texture;

// Neither core GL nor GLES reads a texture back, so tests draw it and read the frame instead.
// The drawing goes to the lower left of the bound frame, whose pixels there are lost.

// While it lives the renderer draws plainly: opaque white, unlit, untextured, without blending,
// depth, stencil, scissor or culling, in a screen space of width x height pixels at the frame's
// lower left. Everything it changed comes back at its end, but texture unit 0 stays selected.
class PlainDrawing {
public:
    PlainDrawing(int width, int height);
    ~PlainDrawing();
    PlainDrawing(const PlainDrawing&) = delete;
    PlainDrawing& operator=(const PlainDrawing&) = delete;

private:
    render::DrawState savedState;
    render::MatrixMode savedMode;
    std::uint32_t savedTexture;
};

// The texture's RGBA texels, bottom row first: drawn one pixel each with nearest filtering, in
// tiles of at most frameWidth x frameHeight. The texture is left filtering linearly, as every
// upload leaves it.
std::vector<std::uint8_t> drawnTexels(render::TextureObject& texture, int frameWidth, int frameHeight);
// The same for a picture's texture; empty while it has none.
std::vector<std::uint8_t> drawnTexels(const Texture& texture, int frameWidth, int frameHeight);
// The same in a demo's frame, between its frames.
std::vector<std::uint8_t> drawnTexels(const DemoSystem& demo, const Texture& texture);
