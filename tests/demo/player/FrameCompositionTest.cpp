/*
 * Draws small productions from script text on a hidden GL context and checks the resulting pixels
 * and render state. The fixture sizes the demo's window to the context and can draw one moment
 * directly through selectActive and drawEffects. PixelObserver hooks into renderFrame to read a
 * pixel after each finished frame. The tests cover a clear limited by a scissor, a paused frame
 * and a sequence of viewport effects.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "demo/player/DemoSystem.h"
#include "demo/player/FrameObserver.h"
#include "demo/player/Timeline.h"
#include "media/GLWindow.h"
#include "render/Renderer.h"
#include "support/GLTestContext.h"
#include "support/ScriptBuild.h"

namespace {

constexpr int width = 64;
constexpr int height = 48;

// A production read from a script and drawn on a hidden context of the window's size. The
// music player has no tune, so its clock stands at 0.
class FrameCompositionTest : public testing::Test {
protected:
    // The window is given the context's size so that effects which size themselves to the window
    // match the pixels read back.
    FrameCompositionTest() : context(width, height)
    {
        demo.window().width = width;
        demo.window().height = height;
    }

    void drawAt(std::uint32_t time)
    {
        // Bypasses renderFrame, so no observer is called and no frame is counted; active is reused
        // and refilled on each call.
        selectActive(time, demo.production().effects, active);
        drawEffects(active, time);
    }

    GLTestContext context;
    DemoSystem demo;
    std::vector<Effect*> active;
};

// Reads one pixel of each finished frame, as a capture would.
class PixelObserver : public FrameObserver {
public:
    PixelObserver(const GLTestContext& context, int x, int y) : context(context), x(x), y(y) {}
    // Called once per drawn frame, so seen.size() counts the frames the observer watched.
    void frameDrawn() override { seen.push_back(context.pixel(x, y)); }

    std::vector<GLTestContext::Rgb> seen;

private:
    const GLTestContext& context;
    int x;
    int y;
};

const GLTestContext::Rgb red = {255, 0, 0};
const GLTestContext::Rgb black = {0, 0, 0};
const GLTestContext::Rgb green = {0, 255, 0};

TEST_F(FrameCompositionTest, AClearUnderAScissorRectangleTouchesOnlyTheRectangle)
{
    // Name order is the reverse of layer order, so only the sort puts them right.
    ASSERT_EQ(buildScript(
        "effect ( \"framebuffer_clear\" ) { name = \"d\" begin = 0 end = 10 layer = 0\n"
        "  clearColor = true colorValue = ( 0, 0, 0 ) }\n"
        "effect ( \"scissor\" ) { name = \"c\" begin = 0 end = 10 layer = 1 x = 8 y = 4 width = 16 height = 8.9 }\n"
        "effect ( \"framebuffer_clear\" ) { name = \"b\" begin = 0 end = 10 layer = 2\n"
        "  clearColor = true colorValue = ( 1, 0, 0 ) }\n"
        "effect ( \"stencil_status\" ) { name = \"a\" begin = 0 end = 10 layer = 3 scissor = false }\n",
        demo), "");
    // The scissor rectangle's lower corner, which must be red if the rectangle starts exactly at x
    // = 8, y = 4.
    PixelObserver observer(context, 8, 4);
    demo.setFrameObserver(&observer);
    ASSERT_TRUE(demo.renderFrame());
    EXPECT_EQ(demo.framesDrawn(), 1u);
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_TRUE(near(observer.seen[0], red));
    // Without a tune the clock stays at 0, so every effect spanning 0 to 10 is active.
    EXPECT_EQ(demo.time(), 0u);

    struct Probe {
        int x;
        int y;
        GLTestContext::Rgb expected;
    };
    // The rectangle covers x 8 to 23 and y 4 to 11: width 16 gives 8 + 16 = 24 as the first pixel
    // outside, and height 8.9 acts as 8, so y = 12 is black.
    const Probe probes[] = {
        {8, 4, red},    {23, 11, red},  {15, 7, red},   {7, 4, black},
        {24, 11, black}, {8, 3, black}, {8, 12, black}, {40, 30, black},
    };
    for (const Probe& probe : probes) {
        EXPECT_TRUE(near(context.pixel(probe.x, probe.y), probe.expected)) << probe.x << "," << probe.y;
    }
    // The stencil_status effect on layer 3 turns the scissor test off again after the red clear.
    EXPECT_FALSE(render::current().isEnabled(render::Capability::ScissorTest));
}

TEST_F(FrameCompositionTest, APausedFrameDrawsNothingAndKeepsItsTime)
{
    ASSERT_EQ(buildScript("effect ( \"framebuffer_clear\" ) { name = \"clear\" begin = 0 end = 10 layer = 0\n"
                         "  clearColor = true colorValue = ( 1, 0, 0 ) }",
                         demo), "");
    // Paints the frame green first, so any drawing by the paused frame would show as red.
    render::current().clearColor(0.0f, 1.0f, 0.0f, 0.0f);
    render::current().clear(render::ClearColor);
    demo.seek(77);
    demo.pause();
    PixelObserver observer(context, 10, 10);
    demo.setFrameObserver(&observer);
    // renderFrame still reports success while paused, but draws nothing, calls no observer and
    // leaves time at the seek point.
    ASSERT_TRUE(demo.renderFrame());
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_TRUE(near(context.pixel(10, 10), green));
    EXPECT_EQ(demo.time(), 77u);
    EXPECT_EQ(demo.framesDrawn(), 0u);
}

TEST_F(FrameCompositionTest, ViewportEffectsSetTheViewportForWhatFollows)
{
    // Each viewport is active for exactly one millisecond, 0, 1 or 2, so a time selects one of
    // them alone.
    ASSERT_EQ(buildScript("effect ( \"viewport\" ) { name = \"small\" begin = 0 end = 0 width = 20 height = 10 }\n"
                         "effect ( \"viewport\" ) { name = \"full\" begin = 1 end = 1 width = 64 height = 48 }\n"
                         "effect ( \"viewport\" ) { name = \"negative\" begin = 2 end = 2 width = -5 height = 10 }\n",
                         demo), "");
    struct Step {
        std::uint32_t time;
        std::array<int, 4> viewport;
    };
    // A negative size is refused, as GL refuses it, and leaves the viewport as it was.
    const Step steps[] = {{0, {0, 0, 20, 10}}, {1, {0, 0, 64, 48}}, {0, {0, 0, 20, 10}}, {2, {0, 0, 20, 10}}};
    // Returning to time 0 after time 1 shows that the viewport comes from the effect drawn, not
    // from an earlier frame.
    for (const Step& step : steps) {
        drawAt(step.time);
        const render::Box viewport = render::current().viewport();
        EXPECT_EQ((std::array<int, 4>{viewport.x, viewport.y, viewport.width, viewport.height}), step.viewport)
            << "at " << step.time;
    }
}

} // namespace
