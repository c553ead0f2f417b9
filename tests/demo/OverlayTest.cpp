/*
 * Tests the overlay in two ways. It checks the clock text and the per-second frame count, then
 * draws into a 320 x 240 context cleared to black and counts lit pixels in each half and clearly
 * red pixels anywhere.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/LoopSpan.h"
#include "demo/Overlay.h"
#include "effects/EffectFixture.h"
#include "effects/FadeStandardEffect.h"

namespace {

TEST(OverlayClockTest, ShowsMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(Overlay::clockText(0), "0:00.000");
    // 61005 ms is 1 minute, 1 second and 5 ms, with seconds padded to two digits and milliseconds
    // to three.
    EXPECT_EQ(Overlay::clockText(61005), "1:01.005");
    EXPECT_EQ(Overlay::clockText(754321), "12:34.321");
}

TEST(OverlayClockTest, FramesPerSecondCountsTheLastSecond)
{
    Overlay overlay;
    EXPECT_EQ(overlay.framesPerSecond(), 0);
    // Frames come 20 ms apart for three seconds, so the second ending at 3000 holds 50 of them.
    for (std::uint64_t time = 0; time <= 3000; time += 20) {
        overlay.frameShown(time);
    }
    EXPECT_EQ(overlay.framesPerSecond(), 50);
    // A long stall: only the frame after it is in the last second.
    overlay.frameShown(9000);
    EXPECT_EQ(overlay.framesPerSecond(), 1);
}

class OverlayTest : public EffectTest {
protected:
    OverlayTest() : EffectTest(320, 240)
    {
        // Starts from black, so every lit pixel counted later comes from the overlay.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Pixels in columns [x0, x1) that are not black.
    int litPixels(int x0, int x1)
    {
        const std::vector<std::uint8_t> frame = context.readRgb();
        int lit = 0;
        for (int y = 0; y < context.height(); ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto at = static_cast<std::size_t>((y * context.width() + x) * 3);
                // A channel sum above 30 counts as lit, which leaves out near-black noise.
                lit += frame[at] + frame[at + 1] + frame[at + 2] > 30;
            }
        }
        return lit;
    }

    // Pixels anywhere that are clearly red.
    int redPixels()
    {
        const std::vector<std::uint8_t> frame = context.readRgb();
        int red = 0;
        for (std::size_t at = 0; at < frame.size(); at += 3) {
            red += frame[at] > 200 && frame[at + 1] < 100 && frame[at + 2] < 100;
        }
        return red;
    }
};

TEST_F(OverlayTest, StaysInTheLeftHalfCutsLongLinesAndShowsErrorsInRed)
{
    // A 200-character name repeated as 30 active effects gives lines and a list longer than the
    // overlay shows, so the right-half count reveals any text that spills over.
    FadeStandardEffect fade({&stage, std::string(200, 'f'), 0, 1000, 3}, Color(1, 1, 1, 1), Param::constant(0.0f));
    fade.type = "fade_standard";
    std::vector<Effect*> active(30, &fade);
    LoopSpan loop;
    loop.setIn(1000);
    loop.setOut(2000);

    Overlay overlay;
    // The true flag marks the reload as failed, which is what turns its message red.
    overlay.setReloadResult("script.txt: line 3: unknown effect type 'fdae_standard'", true);
    overlay.draw(context.width(), context.height(), 1234, loop, active);
    EXPECT_GT(litPixels(0, context.width() / 2), 500);
    EXPECT_EQ(litPixels(context.width() / 2, context.width()), 0);
    EXPECT_GT(redPixels(), 50);
    EXPECT_TRUE(enabled(GL_DEPTH_TEST)) << "GL state comes back as it was";
    EXPECT_FALSE(enabled(GL_BLEND));

    // Clears again so the red count reflects only the second draw.
    glClear(GL_COLOR_BUFFER_BIT);
    overlay.setReloadResult("reloaded script.txt in 12 ms", false);
    overlay.draw(context.width(), context.height(), 1234, loop, active);
    EXPECT_EQ(redPixels(), 0);
}

} // namespace
