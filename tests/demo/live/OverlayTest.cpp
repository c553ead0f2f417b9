/*
 * Tests the live overlay: the clock text, the frame rate over the last second, word wrapping, and
 * drawing into EffectTest's GL context. The drawing tests clear to black, call draw with window
 * size, time, length, paused flag, loop span, active effects and optionally the parsed script.
 * They then read pixels back to count lit or red ones, and shownLines gives the text the last draw
 * laid out. Reload results and errors set beforehand decide what is shown and in which colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/live/LoopSpan.h"
#include "demo/live/Overlay.h"
#include "effects/EffectDescriptors.h"
#include "effects/EffectFixture.h"
#include "effects/FadeStandardEffect.h"
#include "render/Renderer.h"
#include "script/EffectTypes.h"
#include "script/ScriptParser.h"

namespace {

TEST(OverlayClockTest, ShowsMinutesSecondsAndMilliseconds)
{
    // 61005 ms is 1 minute, 1 second and 5 ms, and 754321 is 12 minutes (720000), 34 seconds and
    // 321 ms.
    EXPECT_EQ(Overlay::clockText(0), "0:00.000");
    EXPECT_EQ(Overlay::clockText(61005), "1:01.005");
    EXPECT_EQ(Overlay::clockText(754321), "12:34.321");
}

TEST(OverlayClockTest, FramesPerSecondCountsTheLastSecond)
{
    Overlay overlay;
    EXPECT_EQ(overlay.framesPerSecond(), 0);
    // A frame every 20 ms is 50 frames a second.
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
    // Defaults to 320 by 240 and clears to black, so every pixel later found lit was drawn by the
    // overlay.
    explicit OverlayTest(int width = 320) : EffectTest(width, 240)
    {
        render::current().clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        clearFrame();
    }

    static void clearFrame() { render::current().clear(render::ClearColor); }

    // Pixels in columns [x0, x1) that are not black.
    int litPixels(int x0, int x1)
    {
        // readRgb holds three bytes per pixel, row after row, so pixel (x, y) starts at byte (y *
        // width + x) * 3.
        const std::vector<std::uint8_t> frame = context.readRgb();
        int lit = 0;
        for (int y = 0; y < context.height(); ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto at = static_cast<std::size_t>((y * context.width() + x) * 3);
                // A pixel counts as lit when its three channels sum to more than 30.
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
            // Red means a red channel over 200 with green and blue each under 100.
            red += frame[at] > 200 && frame[at + 1] < 100 && frame[at + 2] < 100;
        }
        return red;
    }
};

TEST_F(OverlayTest, WrapsLongLinesAcrossTheWindowAndShowsErrorsInRed)
{
    // 200 characters is far more than one line holds, which forces a break inside a word.
    const std::string longName(200, 'f');
    FadeStandardEffect fade({&stage, longName, 0, 1000, 3}, Color(1, 1, 1, 1), Param::constant(0.0f));
    fade.type = "fade_standard";
    // The same effect is listed three times, so three entries are drawn.
    std::vector<Effect*> active(3, &fade);
    LoopSpan loop;
    loop.setIn(1000);
    loop.setOut(2000);

    Overlay overlay;
    const std::string error = "script.txt: line 3: unknown effect type 'fdae_standard', and the rest of a long message";
    overlay.setReloadResult(error, true);
    // The time is 1234 ms into a 60000 ms demo, not paused.
    overlay.draw({context.width(), context.height(), 1234, 60000, false, &loop, active});
    // More than 200 lit pixels in the right half means the text runs past the middle of the
    // window.
    EXPECT_GT(litPixels(context.width() / 2, context.width()), 200) << "the window's whole width is used";
    EXPECT_GT(redPixels(), 50);
    // Words broken at blanks read back joined by one; a word longer than a line by nothing.
    std::string shown;
    std::string unbroken;
    for (const std::string& line : overlay.shownLines()) {
        // At 320 pixels wide, no line may exceed 320 / 12 = 26 characters.
        EXPECT_LE(line.size(), static_cast<std::size_t>(context.width() / 12)) << line;
        shown += line + " ";
        unbroken += line;
    }
    EXPECT_NE(unbroken.find(longName), std::string::npos) << "wrapped, not cut";
    // Each break at a blank consumes one blank, so joining the lines with one blank must give the
    // whole message back.
    EXPECT_NE(shown.find(error), std::string::npos) << shown;
    // After drawing, depth testing is expected on and blending off.
    EXPECT_TRUE(enabled(render::Capability::DepthTest)) << "GL state comes back as it was";
    EXPECT_FALSE(enabled(render::Capability::Blend));

    clearFrame();
    // The second argument false marks the reload as successful, and its message is then drawn
    // without red.
    overlay.setReloadResult("reloaded script.txt in 12 ms", false);
    overlay.draw({context.width(), context.height(), 1234, 60000, false, &loop, active});
    EXPECT_EQ(redPixels(), 0);

    // An error of its own stays in red, whole, until cleared.
    const std::string startError = "Script error: Line 12: unknown effect type 'fdae_standard'\nfdae_standard stands where an effect type was expected";
    // The error's second line follows a line feed and must be shown too; it stays red across draws
    // until clearError.
    overlay.showError(startError);
    overlay.draw({context.width(), context.height(), 1234, 60000, false, &loop, active});
    EXPECT_GT(redPixels(), 50);
    shown.clear();
    for (const std::string& line : overlay.shownLines()) {
        shown += line + " ";
    }
    EXPECT_NE(shown.find("where an effect type was expected"), std::string::npos) << shown;
    clearFrame();
    overlay.clearError();
    overlay.draw({context.width(), context.height(), 1234, 60000, false, &loop, active});
    EXPECT_EQ(redPixels(), 0);
}

class WideOverlayTest : public OverlayTest {
protected:
    WideOverlayTest() : OverlayTest(1024) {}
};

// Paused, the status says so and shows no frame rate; each active effect shows its span and its
// keyframed values at the current time.
TEST_F(WideOverlayTest, ShowsPauseLengthSpansAndKeyframedValues)
{
    // The parsed script supplies the alpha curve, so the overlay can show its value. At 1500 ms
    // the linear curve from 0 at 1000 to 1 at 2000 gives 0.5.
    const ProductionScript script = ScriptParser(effectTypes()).parse(
        "effect ( \"fade_standard\" ) { name = \"veil\" begin = 500 end = 3000 layer = 2\n"
        "  fadeColor = ( 1, 1, 1 ) alpha = curve ( \"linear\" ) { time = 1000 value = 0 time = 2000 value = 1 }\n}\n");
    FadeStandardEffect fade({&stage, "veil", 500, 3000, 2}, Color(1, 1, 1, 1), Param::constant(0.0f));
    fade.type = "fade_standard";
    const std::vector<Effect*> active{&fade};
    const LoopSpan loop;
    const struct {
        bool paused;
        const char* status;
    } cases[] = {{true, "PAUSED  0:01.500 / 1:00.000"}, {false, "playing  0:01.500 / 1:00.000  0 fps"}};
    for (const auto& item : cases) {
        Overlay overlay;
        overlay.draw({context.width(), context.height(), 1500, 60000, item.paused, &loop, active, &script});
        const std::vector<std::string>& lines = overlay.shownLines();
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], item.status);
        EXPECT_EQ(lines[3], "1 active:");
        // The effect's span from 500 to 3000 ms is shown in the clock format.
        EXPECT_EQ(lines[4], "veil  fade_standard  layer 2  0:00.500-0:03.000");
        EXPECT_EQ(lines[5], "    alpha 0.5");
    }
}

// Traced: words longer than the column count are split ("abcdefghij" at 4 gives abcd, efgh, ij).
// Empty text gives one empty line, and runs of blanks yield no empty pieces.
TEST(OverlayWrapTest, BreaksAtBlanksAndLineFeedsAndWithinLongWords)
{
    const struct {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", 10, {"short"}},
        {"one two three", 7, {"one two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"first\nsecond line", 6, {"first", "second", "line"}},
        {"", 5, {""}},
        {"name  type  layer", 7, {"name", "type", "layer"}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(Overlay::wrap(item.text, item.columns), item.lines) << item.text;
    }
}

} // namespace
