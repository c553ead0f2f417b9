/*
 * Draws text from an atlas built on first use out of bitmap_font's lit pixels, and draws blended
 * panels. drawLine puts every visible glyph of a line into one quads primitive, blended by the
 * colour's alpha. Afterwards it switches blending and texturing off.
 */
#include "effects/ScreenText.h"

#include <cstdint>
#include <vector>

#include "effects/BitmapFont.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"

namespace {

// Glyphs sit in 8 x 8 cells, 16 to a row: character c is cell c - 32.
constexpr int cellSize = 8;
// 16 x 6 = 96 cells hold the 95 characters from ' ' to '~'. The atlas is 128 x 48 pixels.
constexpr int cellsAcross = 16;
constexpr int cellRows = 6;
constexpr int atlasWidth = cellSize * cellsAcross;
constexpr int atlasHeight = cellSize * cellRows;
constexpr char firstCharacter = ' ';
constexpr char lastCharacter = '~';

Rect cellOf(char character)
{
    // Any character outside the atlas is drawn as '?'.
    if (character < firstCharacter || character > lastCharacter) {
        character = '?';
    }
    const int index = character - firstCharacter;
    // Example: 'A' has index 33, so column 1 and row 2, giving left 8/128 = 0.0625 and top 16/48 ≈
    // 0.333.
    const float left = static_cast<float>(index % cellsAcross * cellSize) / atlasWidth;
    const float top = static_cast<float>(index / cellsAcross * cellSize) / atlasHeight;
    // Atlas rows run downward from the texture's first row, which is texture coordinate 0.
    return {left, top + static_cast<float>(bitmap_font::glyphHeight) / atlasHeight,
            left + static_cast<float>(bitmap_font::glyphWidth) / atlasWidth, top};
}

// Text and panels lie over the picture by their colour's alpha.
void startBlending(const Color& color)
{
    render::Renderer& renderer = render::current();
    renderer.enable(render::Capability::Blend);
    // Standard alpha blending: the source weighted by alpha over the rest by 1 - alpha.
    renderer.blendFunc(render::BlendFactor::SrcAlpha, render::BlendFactor::OneMinusSrcAlpha);
    renderer.color(color.red, color.green, color.blue, color.alpha);
}

} // namespace

ScreenText::~ScreenText() = default;

void ScreenText::makeAtlas()
{
    // Zeroed texels leave unlit pixels fully transparent. Each lit pixel becomes opaque white
    // below.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(atlasWidth * atlasHeight) * 4, 0);
    for (char character = firstCharacter; character <= lastCharacter; ++character) {
        const int index = character - firstCharacter;
        const int cellLeft = index % cellsAcross * cellSize;
        const int cellTop = index / cellsAcross * cellSize;
        for (int y = 0; y < bitmap_font::glyphHeight; ++y) {
            for (int x = 0; x < bitmap_font::glyphWidth; ++x) {
                if (!bitmap_font::lit(character, x, y)) {
                    continue;
                }
                // Four bytes per texel, row by row from the atlas top. For example, glyph pixel
                // (x, y) of cell index 1 sits at ((0 + y) * 128 + 8 + x) * 4.
                const auto texel = static_cast<std::size_t>((cellTop + y) * atlasWidth + cellLeft + x) * 4;
                texels[texel] = texels[texel + 1] = texels[texel + 2] = texels[texel + 3] = 255;
            }
        }
    }
    atlas = std::make_unique<render::TextureObject>();
    atlas->upload(atlasWidth, atlasHeight, 4, texels.data());
    // Nearest filtering keeps font pixels square when scaled. Clamping stops edge cells sampling
    // the opposite side.
    atlas->setFilter(render::Filter::Nearest);
    atlas->setWrap(render::Wrap::ClampToEdge);
}

float ScreenText::drawLine(std::string_view text, float left, float top, int scale, const Color& color, float right)
{
    // The atlas needs a current renderer, so it is made at the first draw rather than at
    // construction.
    if (!atlas) {
        makeAtlas();
    }
    // Only characters that fit between left and right are drawn; the rest of the line is dropped.
    const std::size_t shown = bitmap_font::fittingCharacters(text, static_cast<int>(right - left), scale);
    const float advance = static_cast<float>(bitmap_font::advance * scale);
    const float glyphWidth = static_cast<float>(bitmap_font::glyphWidth * scale);
    // Origin is bottom left, so the glyph hangs down from top.
    const float bottom = top - static_cast<float>(bitmap_font::glyphHeight * scale);
    render::Renderer& renderer = render::current();
    renderer.enable(render::Capability::Texture2D);
    renderer.bindTexture(*atlas);
    startBlending(color);
    renderer.begin(render::Primitive::Quads);
    float x = left;
    // x advances for blanks too, so spaces take width without a quad. The returned x is left plus
    // shown advances.
    for (std::size_t i = 0; i < shown; ++i, x += advance) {
        if (text[i] != ' ') {
            emitTexturedQuad({x, bottom, x + glyphWidth, top}, cellOf(text[i]));
        }
    }
    renderer.end();
    // Blending and texturing end up off whatever their state before the call.
    renderer.disable(render::Capability::Blend);
    renderer.disable(render::Capability::Texture2D);
    return x;
}

void ScreenText::drawPanel(float left, float bottom, float right, float top, const Color& color)
{
    // Only blending is set here; no texture coordinates are sent.
    startBlending(color);
    drawPlainQuad({left, bottom, right, top});
    render::current().disable(render::Capability::Blend);
}
