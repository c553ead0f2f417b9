/*
 * Tests the built-in bitmap font and ScreenText, which draws a line of that font in window pixels,
 * scaled up and cut at a right-hand limit.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/BitmapFont.h"
#include "effects/EffectFixture.h"
#include "effects/ScreenSpace.h"
#include "effects/ScreenText.h"
#include "render/Renderer.h"

namespace {

TEST(BitmapFontTest, EveryPrintableCharacterHasItsOwnVisibleGlyph)
{
    std::set<bitmap_font::Glyph> seen;
    for (char character = '!'; character <= '~'; ++character) {
        const bitmap_font::Glyph& glyph = bitmap_font::glyph(character);
        // A glyph already in the set would mean two characters look the same.
        EXPECT_TRUE(seen.insert(glyph).second) << "'" << character << "' looks like another character";
        int pixels = 0;
        for (std::uint8_t row : glyph) {
            // Any bit at or past glyphWidth would draw outside the character's cell.
            EXPECT_EQ(row >> bitmap_font::glyphWidth, 0) << "'" << character << "' is wider than the cell";
            pixels += row != 0;
        }
        EXPECT_GT(pixels, 0) << "'" << character << "'";
    }
    // Anything else shows as a question mark.
    EXPECT_EQ(bitmap_font::glyph('\t'), bitmap_font::glyph('?'));
    EXPECT_EQ(bitmap_font::glyph(static_cast<char>(0xE9)), bitmap_font::glyph('?'));
}

TEST(BitmapFontTest, FittingCutsAtWholeCells)
{
    // An advance of 6 at scale 2 is 12 pixels per character, so 47 pixels fit 3 whole characters,
    // and a negative width fits none.
    EXPECT_EQ(bitmap_font::fittingCharacters("abcdef", 6 * 2 * 3 + 11, 2), 3u);
    EXPECT_EQ(bitmap_font::fittingCharacters("ab", 1000, 2), 2u);
    EXPECT_EQ(bitmap_font::fittingCharacters("ab", -5, 2), 0u);
    // The width is characters times advance times scale, here 3 x 6 x 3.
    EXPECT_EQ(bitmap_font::textWidth("abc", 3), 54);
}

class ScreenTextTest : public EffectTest {
protected:
    ScreenTextTest() : EffectTest(96, 40)
    {
        render::Renderer& renderer = render::current();
        renderer.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.clear(render::ClearColor);
        renderer.disable(render::Capability::DepthTest);
    }

    // Whether the font pixel (x, y) from the top of the character at `cell` is lit on screen,
    // for text drawn at scale 2 with its top left at (left, top).
    bool shows(int left, int top, int cell, int x, int y)
    {
        // The +1 picks the centre of each 2 x 2 block, and y counts down from the top because
        // window rows count upward.
        const int screenX = left + cell * bitmap_font::advance * 2 + x * 2 + 1;
        const int screenY = top - y * 2 - 1;
        return near(pixel(screenX, screenY), Green);
    }
};

TEST_F(ScreenTextTest, DrawsTheFontsPixelsScaledAndCutsAtTheRightEdge)
{
    const std::string text = "R%g~W";
    ScreenText writer;
    float end = 0.0f;
    {
        ScreenSpace bracket(context.width(), context.height());
        // Room for three and a half characters: the fourth is cut whole.
        end = writer.drawLine(text, 4.0f, 30.0f, 2, {0.0f, 1.0f, 0.0f, 1.0f}, 4.0f + 12.0f * 3.5f);
    }
    // Three characters of 12 pixels each end at 4 + 36. The fourth would end at 52, past the limit
    // of 46, so it is dropped whole.
    EXPECT_FLOAT_EQ(end, 4.0f + 36.0f);
    for (int cell = 0; cell < 3; ++cell) {
        for (int y = 0; y < bitmap_font::glyphHeight; ++y) {
            for (int x = 0; x < bitmap_font::glyphWidth; ++x) {
                EXPECT_EQ(shows(4, 30, cell, x, y), bitmap_font::lit(text[static_cast<std::size_t>(cell)], x, y))
                    << "'" << text[static_cast<std::size_t>(cell)] << "' at " << x << ", " << y;
            }
        }
    }
    // ASSERT stops at the first lit pixel past the cut instead of reporting every one.
    for (int x = 41; x < context.width(); ++x) {
        for (int y = 0; y < context.height(); ++y) {
            ASSERT_TRUE(near(pixel(x, y), Black)) << "past the cut at " << x << ", " << y;
        }
    }
    // Drawing text leaves texturing and blending off.
    EXPECT_FALSE(render::current().isEnabled(render::Capability::Texture2D));
    EXPECT_FALSE(render::current().isEnabled(render::Capability::Blend));
}

} // namespace
