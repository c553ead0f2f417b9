/*
 * Exercises effects that set framebuffer state directly: clearing, scissor rectangles, viewports
 * and a switch of the scissor test. They run first at one frame pixel per script pixel, then, in
 * ScaledFrame, with the stage scaled 2 by 1.5. Each effect is built from a header giving the
 * stage, a name, start and end times and a layer. It is rendered at a chosen time, then judged by
 * reading pixels and the renderer's saved state. The last test checks scaleSpan, which turns a
 * script span into frame pixels by scaling both of its ends.
 */
#include "EffectFixture.h"

#include <array>
#include <cstdint>

#include "effects/BlurStandardEffect.h"

#include "effects/FramebufferClearEffect.h"
#include "effects/ScissorEffect.h"
#include "effects/ScreenSpace.h"
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"
#include "render/Renderer.h"

namespace {

// Packs the viewport into an array, so a whole rectangle compares in one EXPECT_EQ with a readable
// failure message.
std::array<int, 4> currentViewport()
{
    const render::Box box = render::current().viewport();
    return {box.x, box.y, box.width, box.height};
}

class FramebufferEffects : public EffectTest {
protected:
    // Whether the depth buffer at (x, y) lies beyond the middle of the depth range: a white square
    // at mid depth, drawn with the depth test, shows there only then. Leaves the state as it was.
    bool depthBeyondMiddle(int x, int y)
    {
        render::Renderer& renderer = render::current();
        // The state is saved before any change and restored after drawing, so the probe can run in
        // the middle of a test without altering what the effect under test left.
        const render::DrawState saved = renderer.saveState();
        renderer.disable(render::Capability::Blend);
        renderer.disable(render::Capability::Texture2D);
        renderer.enable(render::Capability::DepthTest);
        // With Less, the white square passes only where the stored depth is greater than the
        // square's. A cleared depth of 1 lets it show, and a cleared depth of 0 hides it.
        renderer.depthFunc(render::DepthFunction::Less);
        renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
        {
            // The bracket is scoped so its matrices are given back before the saved state is
            // restored.
            ScreenSpace bracket(context.width(), context.height());
            drawPlainQuad({0.0f, 0.0f, static_cast<float>(context.width()), static_cast<float>(context.height())});
        }
        renderer.restoreState(saved);
        return near(pixel(x, y), White);
    }
};

TEST_F(FramebufferEffects, ClearHonoursItsFlagsButAlwaysSetsTheClearValues)
{
    struct Case {
        bool clearColor;
        bool clearDepth;
        Rgb expectedColour;
        float expectedDepth;
    };
    // Each combination of the two flags is tried. Blue shows only when colour is cleared, and
    // depth reads 0 only when depth is cleared, since it was set to 1 just before.
    const Case cases[] = {
        {true, true, Blue, 0.0f},
        {true, false, Blue, 1.0f},
        {false, true, Red, 0.0f},
        {false, false, Red, 1.0f},
    };
    render::Renderer& renderer = render::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.clearColor << " depth " << c.clearDepth);
        paintRect(0, 0, 64, 48, Red);
        // Depth starts at 1 in every case, so a depth clear to 0 can be told apart from no clear.
        renderer.clearDepth(1.0f);
        renderer.clear(render::ClearDepth);
        // Alpha 1 in the colour must not matter: the buffer's alpha is cleared to 0 regardless.
        FramebufferClearEffect clear({&stage, "clear", 0, 100, 0}, c.clearColor, false, c.clearDepth,
                                     Color(0.0f, 0.0f, 1.0f, 1.0f), 3, 0.0f);
        clear.render(50);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 10), c.expectedColour);
        EXPECT_EQ(depthBeyondMiddle(10, 10), c.expectedDepth > 0.5f);

        // Whatever the flags, the clear values must be set: blue 1, alpha 0, depth 0 and stencil
        // 3.
        const render::DrawState state = renderer.saveState();
        EXPECT_FLOAT_EQ(state.clearColor.blue, 1.0f);
        EXPECT_FLOAT_EQ(state.clearColor.alpha, 0.0f);
        EXPECT_FLOAT_EQ(state.clearDepth, 0.0f);
        EXPECT_EQ(state.clearStencil, 3);
    }
}

TEST_F(FramebufferEffects, ScissorClipsLaterClearsUntilStencilStatusSwitchesItOff)
{
    // The height follows a line from 0 at time 0 to 25.4 at time 100, so at time 50 it reads 12.7
    // before truncation.
    ScissorEffect scissor({&stage, "scissor", 0, 100, 0}, Param::constant(10.9f), Param::constant(5.0f),
                          Param::constant(20.0f), linear({0, 0.0f}, {100, 25.4f}));
    FramebufferClearEffect clear({&stage, "clear", 0, 100, 1}, true, false, false, Color(0.0f, 1.0f, 0.0f, 1.0f), 0,
                                 1.0f);
    StencilStatusEffect off({&stage, "off", 0, 100, 2}, false);
    StencilStatusEffect on({&stage, "on", 0, 100, 3}, true);
    paintRect(0, 0, 64, 48, Red);

    scissor.render(50);
    clear.render(50);
    // Read at the frame's time and truncated toward zero: x 10, y 5, 20 x 12.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 5), Green);
    // The rectangle's inner corners, at x 10..29 and y 5..16, turn green; one step past any edge
    // stays red.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 16), Green);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(9, 5), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(30, 5), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 17), Red);

    // Both switches act on the scissor test. Once it is off, a clear reaches the corner at (0, 0),
    // outside the old rectangle.
    on.render(0);
    EXPECT_TRUE(render::current().isEnabled(render::Capability::ScissorTest));
    off.render(0);
    EXPECT_FALSE(render::current().isEnabled(render::Capability::ScissorTest));
    clear.render(0);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(0, 0), Green);
}

TEST_F(FramebufferEffects, ViewportSetsTheRectangleFromTheOrigin)
{
    // The two numbers are taken as width and height; the rectangle always starts at (0, 0).
    ViewportEffect viewport({&stage, "v", 0, 1000, 1}, 320, 240);
    viewport.render(0);
    EXPECT_EQ(currentViewport(), (std::array<int, 4>{0, 0, 320, 240}));
}

TEST_F(FramebufferEffects, RectanglesOfNegativeSizeAreRefusedAndTheLastOnesKept)
{
    // Each case has at least one negative side, so the viewport and scissor made from it must be
    // refused and the previous ones stay.
    const struct {
        std::int32_t width;
        std::int32_t height;
    } cases[] = {{-20, 20}, {20, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ViewportEffect fitting({&stage, "v", 0, 1000, 1}, 32, 24);
        ViewportEffect refused({&stage, "v", 0, 1000, 1}, c.width, c.height);
        // A fitting viewport goes first in every case, so the refused one has something to keep.
        fitting.render(0);
        refused.render(0);
        EXPECT_EQ(currentViewport(), (std::array<int, 4>{0, 0, 32, 24}));

        ScissorEffect kept({&stage, "scissor", 0, 100, 0}, Param::constant(2.0f), Param::constant(3.0f),
                           Param::constant(10.0f), Param::constant(12.0f));
        ScissorEffect refusedScissor({&stage, "scissor", 0, 100, 0}, Param::constant(0.0f), Param::constant(0.0f),
                                     Param::constant(static_cast<float>(c.width)),
                                     Param::constant(static_cast<float>(c.height)));
        FramebufferClearEffect clear({&stage, "clear", 0, 100, 1}, true, false, false, Color(0.0f, 1.0f, 0.0f, 1.0f),
                                     0, 1.0f);
        paintRect(0, 0, 64, 48, Red);
        kept.render(0);
        refusedScissor.render(0);
        // The refused scissor must not switch the test off either.
        EXPECT_TRUE(render::current().isEnabled(render::Capability::ScissorTest));
        clear.render(0);
        // The test is switched off so the scissor does not carry into the next case.
        render::current().disable(render::Capability::ScissorTest);
        // The kept rectangle 2, 3, 10 x 12 spans x 2..11 and y 3..14: its far corners are green,
        // and one step left or right of them is red.
        EXPECT_PRED_FORMAT2(rgbNear, pixel(2, 3), Green);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(11, 14), Green);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(1, 3), Red);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(12, 14), Red);
    }
}

// A frame drawn larger than the script's pixels: the stage says how many frame pixels one script
// pixel spans, and rectangles in script pixels cover the same part of the frame.
class ScaledFrame : public EffectTest {
protected:
    // Each script pixel spans 2 frame pixels across and 1.5 up.
    ScaledFrame() { stage.scale = {2.0, 1.5}; }

    // Renders the effect at time 0 and reports the viewport it leaves.
    std::array<int, 4> viewportAfter(Effect& effect)
    {
        effect.render(0);
        return currentViewport();
    }
};

TEST_F(ScaledFrame, ScissorRectangleCoversTheSamePartOfTheFrame)
{
    // Script pixels x 5..15, y 4..12 are frame pixels x 10..30, y 6..18.
    ScissorEffect scissor({&stage, "scissor", 0, 100, 0}, Param::constant(5.0f), Param::constant(4.0f),
                          Param::constant(10.0f), Param::constant(8.0f));
    FramebufferClearEffect clear({&stage, "clear", 0, 100, 1}, true, false, false, Color(0.0f, 1.0f, 0.0f, 1.0f), 0,
                                 1.0f);
    paintRect(0, 0, 64, 48, Red);
    scissor.render(0);
    clear.render(0);
    render::current().disable(render::Capability::ScissorTest);
    const struct {
        int x;
        int y;
        Rgb colour;
    } cases[] = {
        {10, 6, Green}, {29, 17, Green}, {9, 6, Red}, {30, 6, Red}, {10, 5, Red}, {10, 18, Red},
    };
    // Inside corners (10, 6) and (29, 17) are green; one pixel past each edge, at x 9, x 30, y 5
    // and y 18, is red.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(c.x, c.y), c.colour);
    }
}

TEST_F(ScaledFrame, ViewportsScaleOnlyTheScriptsPixels)
{
    // The stage's size changes after the effects exist but before they render, which the
    // WholeFrame case depends on.
    stage.size = {60, 45};
    ViewportEffect script({&stage, "v", 0, 1000, 1}, 20, 20);
    ViewportEffect region({&stage, "", 0, 1000, -1}, 20, 20, ViewportMeasure::FramePixels);
    ViewportEffect whole({&stage, "", 0, 1000, -1}, 64, 48, ViewportMeasure::WholeFrame);
    // Script pixels 20 x 20 scale to 40 x 30, while FramePixels takes the same numbers unscaled.
    EXPECT_EQ(viewportAfter(script), (std::array<int, 4>{0, 0, 40, 30}));
    EXPECT_EQ(viewportAfter(region), (std::array<int, 4>{0, 0, 20, 20}));
    // The frame as it is now, not as it was when the effect was made.
    EXPECT_EQ(viewportAfter(whole), (std::array<int, 4>{0, 0, 60, 45}));
}

TEST_F(ScaledFrame, CaptureTexturesKeepTheScriptsSizeUnlessTheFrameIsSmaller)
{
    // Even at scale 2 by 1.5, the texture keeps the given size and is only cut to the 64 x 48
    // frame: 50 becomes 50 x 48, and 128 becomes 64 x 48.
    const struct {
        int given;
        int expectedX;
        int expectedY;
    } cases[] = {{32, 32, 32}, {50, 50, 48}, {128, 64, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.given);
        BlurStandardEffect blur({&stage, "blur", 0, 100, 0}, c.given, c.given, Param::constant(1.0f),
                                Param::constant(0.0f));
        EXPECT_EQ(blur.textureSizeX, c.expectedX);
        EXPECT_EQ(blur.textureSizeY, c.expectedY);
        // The capture region is as large as the texture.
        blur.prepare(0);
        // Indices 2 and 3 of the viewport array are its width and height.
        EXPECT_EQ(currentViewport()[2], c.expectedX);
        EXPECT_EQ(currentViewport()[3], c.expectedY);
    }
}

// Each end of a span is scaled and rounded on its own, and the length is their difference, so
// spans that meet in script pixels also meet in frame pixels. For example, 100..400 at 1.40625 is
// 140.625..562.5, rounded to 141..563, a length of 422. The next span also starts at 563.
TEST(ScriptPixelSpans, BothEndsScaleSoNeighboursStayNeighbours)
{
    const struct {
        int start;
        int length;
        double scale;
        PixelSpan expected;
    } cases[] = {
        {100, 300, 1.0, {100, 300}},      // a plain run passes values through, negative ones too
        {-5, -7, 1.0, {-5, -7}},
        {100, 300, 1.40625, {141, 422}},  // 140.6 .. 562.5: both ends rounded
        {400, 100, 1.40625, {563, 140}},  // starts where the span before it ends
        {0, -10, 2.0, {0, -20}},          // GL refuses a negative size as it did the script's
        {2000000000, 2000000000, 2.0, {2147483647, 2147483647}}, // saturated, not wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.length << " at " << c.scale);
        const PixelSpan span = scaleSpan(c.start, c.length, c.scale);
        EXPECT_EQ(span.start, c.expected.start);
        EXPECT_EQ(span.length, c.expected.length);
    }
}

} // namespace
