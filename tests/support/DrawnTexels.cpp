/*
 * Reads a texture's texels back by drawing them. PlainDrawing saves the renderer's state and sets
 * up untextured, unblended drawing in screen space. drawnTexels covers the texture in tiles the
 * size of the frame. It draws each tile twice: once textured for RGB, and once as white scaled by
 * each texel's alpha. After each draw it reads the lower-left pixels and merges both reads into an
 * RGBA buffer. Nearest filtering makes each pixel exactly one texel, and linear filtering is set
 * again at the end.
 */
#include "support/DrawnTexels.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "demo/player/DemoSystem.h"
#include "effects/ScreenSpace.h"
#include "media/Texture.h"
#include "render/TextureObject.h"

PlainDrawing::PlainDrawing(int width, int height)
{
    render::Renderer& renderer = render::current();
    savedState = renderer.saveState();
    savedMode = renderer.matrixMode();
    // Texturing is turned off on unit 1 so that only unit 0 can sample while drawing. Unit 0 is
    // then selected for the saved binding and for everything after.
    renderer.activeTexture(1);
    renderer.disable(render::Capability::Texture2D);
    renderer.activeTexture(0);
    savedTexture = renderer.boundTexture(0);
    for (const render::Capability capability :
         {render::Capability::Blend, render::Capability::DepthTest, render::Capability::StencilTest,
          render::Capability::ScissorTest, render::Capability::CullFace, render::Capability::Lighting,
          render::Capability::Texture2D}) {
        renderer.disable(capability);
    }
    renderer.wireframe(false);
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    renderer.viewport(0, 0, width, height);
    openScreenSpace(width, height);
}

PlainDrawing::~PlainDrawing()
{
    render::Renderer& renderer = render::current();
    // Screen space closes first, the reverse of opening, before the saved matrix mode, binding and
    // state come back.
    closeScreenSpace();
    renderer.matrixMode(savedMode);
    renderer.bindTexture(savedTexture);
    renderer.restoreState(savedState);
}

namespace {

// The texels of the tile (in texels of the texture), one a pixel from the frame's lower left.
void drawTile(const render::TextureObject& texture, const render::Box& tile)
{
    const auto across = static_cast<float>(texture.width());
    const auto up = static_cast<float>(texture.height());
    // Texture coordinates are the tile's edges divided by the texture size. A tile at x = 64, 32
    // wide, on a 128-wide texture samples 0.5 to 0.75 across pixels 0 to 32, so each pixel gets
    // one texel.
    drawTexturedQuad({0.0f, 0.0f, static_cast<float>(tile.width), static_cast<float>(tile.height)},
                     {static_cast<float>(tile.x) / across, static_cast<float>(tile.y) / up,
                      static_cast<float>(tile.x + tile.width) / across, static_cast<float>(tile.y + tile.height) / up});
}

std::vector<std::uint8_t> readTile(const render::Box& tile)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(tile.width) * static_cast<std::size_t>(tile.height) * 3);
    // Reads the same lower-left rectangle the tile was drawn into, three bytes per pixel.
    render::current().readPixels({0, 0, tile.width, tile.height}, false, rgb.data());
    return rgb;
}

std::vector<std::uint8_t> tileColours(const render::TextureObject& texture, const render::Box& tile)
{
    render::Renderer& renderer = render::current();
    renderer.enable(render::Capability::Texture2D);
    drawTile(texture, tile);
    renderer.disable(render::Capability::Texture2D);
    return readTile(tile);
}

// The frame has no alpha channel: white scaled by each texel's alpha shows it in every channel.
std::vector<std::uint8_t> tileAlphas(const render::TextureObject& texture, const render::Box& tile)
{
    render::Renderer& renderer = render::current();
    // The white quad comes first. Blending Zero, SrcAlpha then leaves white × alpha, so a texel
    // with alpha 0.5 reads as about 128 in every channel.
    drawPlainQuad({0.0f, 0.0f, static_cast<float>(tile.width), static_cast<float>(tile.height)});
    renderer.enable(render::Capability::Texture2D);
    renderer.enable(render::Capability::Blend);
    renderer.blendFunc(render::BlendFactor::Zero, render::BlendFactor::SrcAlpha);
    drawTile(texture, tile);
    renderer.disable(render::Capability::Blend);
    renderer.disable(render::Capability::Texture2D);
    return readTile(tile);
}

void placeTile(std::vector<std::uint8_t>& texels, int rowTexels, const render::Box& tile,
               const std::vector<std::uint8_t>& colours, const std::vector<std::uint8_t>& alphas)
{
    for (int y = 0; y < tile.height; ++y) {
        for (int x = 0; x < tile.width; ++x) {
            // from indexes the 3-byte pixel within the tile. to indexes the 4-byte texel at the
            // tile's offset in the full texture row. Alpha is taken from the alpha pass's first
            // channel, since all of its channels are equal.
            const auto from = static_cast<std::size_t>(y * tile.width + x) * 3;
            const auto to = (static_cast<std::size_t>(tile.y + y) * static_cast<std::size_t>(rowTexels) +
                             static_cast<std::size_t>(tile.x + x)) * 4;
            std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        texels.begin() + static_cast<std::ptrdiff_t>(to));
            texels[to + 3] = alphas[from];
        }
    }
}

} // namespace

std::vector<std::uint8_t> drawnTexels(render::TextureObject& texture, int frameWidth, int frameHeight)
{
    // A zero step would make the tile loops below never advance.
    if (frameWidth <= 0 || frameHeight <= 0) {
        throw std::invalid_argument("no frame to draw texels in: " + std::to_string(frameWidth) + " x " +
                                    std::to_string(frameHeight));
    }
    const int width = texture.width();
    const int height = texture.height();
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    texture.setFilter(render::Filter::Nearest);
    {
        // The inner scope ends PlainDrawing, and with it the restored state, before linear
        // filtering is set again.
        const PlainDrawing drawing(frameWidth, frameHeight);
        render::current().bindTexture(texture);
        for (int bottom = 0; bottom < height; bottom += frameHeight) {
            for (int left = 0; left < width; left += frameWidth) {
                // Edge tiles are cut to what is left: a 300-wide texture in a 256-wide frame gives
                // tiles at left 0 (256 wide) and left 256 (44 wide).
                const render::Box tile{left, bottom, std::min(frameWidth, width - left),
                                       std::min(frameHeight, height - bottom)};
                // Both calls draw into the same pixels, but each one reads right after its own
                // draw, so the unspecified order in which arguments are evaluated does not matter.
                placeTile(texels, width, tile, tileColours(texture, tile), tileAlphas(texture, tile));
            }
        }
    }
    texture.setFilter(render::Filter::Linear);
    return texels;
}

std::vector<std::uint8_t> drawnTexels(const Texture& texture, int frameWidth, int frameHeight)
{
    render::TextureObject* object = texture.textureObject();
    // A picture with no texture object draws nothing.
    return object != nullptr ? drawnTexels(*object, frameWidth, frameHeight) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> drawnTexels(const DemoSystem& demo, const Texture& texture)
{
    const WindowSize frame = demo.windowSize();
    return drawnTexels(texture, frame.width, frame.height);
}
