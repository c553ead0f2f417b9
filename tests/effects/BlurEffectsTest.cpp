#include "EffectFixture.h"

#include <string>

#include "effects/BlurMotionEffect.h"
#include "effects/BlurRadialEffect.h"
#include "effects/BlurStandardEffect.h"
#include "render/Renderer.h"

namespace {

using BlurEffects = EffectTest;

// A window the size of the capture region, so that window pixels are texels.
class BlurStandardOnTexels : public EffectTest {
protected:
    BlurStandardOnTexels() : EffectTest(32, 32) {}
};

TEST_F(BlurStandardOnTexels, OneRoundKeepsSevenTenthsAndAddsThreeTenthsOfTheWidenedCopy)
{
    // The left quarter white. The horizontal copy stretches 32 texels over 40 pixels from -4,
    // so pixel x shows texel (x + 4.5) * 0.8 - 0.5 of the picture; the vertical copy of
    // uniform columns changes nothing above row 4.
    BlurStandardEffect blur({&stage, "blur", 0, 100, 2}, 32, 32, Param::constant(1.0f), Param::constant(4.0f));
    blur.prepare(10);
    paintRect(0, 0, 8, 32, White);
    blur.render(10);
    struct Column {
        int x;
        double copyWeight; // share of white in the copy at x, from linear filtering
        double pictureWeight;
    };
    const Column columns[] = {{2, 1.0, 1.0}, {5, 0.9, 1.0}, {6, 0.1, 1.0}, {7, 0.0, 1.0}, {20, 0.0, 0.0}};
    for (const Column& column : columns) {
        SCOPED_TRACE(testing::Message() << "x " << column.x);
        const Rgb expected = scaled(White, 0.7 * column.pictureWeight + 0.3 * column.copyWeight);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(column.x, 16), expected);
    }
}

TEST_F(BlurEffects, StandardWithNoRoundsRedrawsTheRegionMagnifiedAndTurnsScissoringOff)
{
    BlurStandardEffect blur({&stage, "blur", 0, 100, 2}, 16, 16, Param::constant(0.0f), Param::constant(3.0f));
    blur.prepare(10);
    paintRect(0, 0, 8, 16, Red);
    paintRect(8, 0, 8, 16, Blue);
    render::Renderer& renderer = render::current();
    renderer.scissor(0, 0, 64, 48);
    renderer.enable(render::Capability::ScissorTest);
    blur.render(10);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(28, 40), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(36, 4), Blue);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 24), Blue);
    EXPECT_FALSE(renderer.isEnabled(render::Capability::ScissorTest));
    EXPECT_FALSE(renderer.isEnabled(render::Capability::Texture2D));
    EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
    EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
}

TEST_F(BlurEffects, RadialCopiesAddUpToTheirOpacitiesAtTheCentre)
{
    struct Case {
        float times;
        double opacity;
    };
    // Copy i has opacity 0.2 - i * 0.2 / times, for every whole i below times.
    const Case cases[] = {{2.5f, 0.2 + 0.12 + 0.04}, {1.0f, 0.2}, {4.0f, 0.2 + 0.15 + 0.1 + 0.05}, {0.0f, 0.0}};
    const Rgb picture{200, 100, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "times " << c.times);
        BlurRadialEffect blur({&stage, "radial", 0, 100, 2}, 16, 16, Param::constant(c.times));
        paintRect(0, 0, 64, 48, White);
        blur.prepare(10);
        paintRect(0, 0, 16, 16, picture);
        blur.render(10);
        blur.finish(10);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), scaled(picture, c.opacity));
        const render::Renderer& renderer = render::current();
        EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
        EXPECT_EQ(renderer.viewport().width, 64);
        EXPECT_EQ(renderer.viewport().height, 48);
    }
}

TEST_F(BlurEffects, RadialCopiesZoomTowardTheCentre)
{
    // Region and window of the same size, only the first column red. At the window's left edge
    // the first copy shows that column; the second starts 0.02 (1.28 texels) further in and
    // shows blue.
    BlurRadialEffect blur({&stage, "radial", 0, 100, 2}, 64, 48, Param::constant(2.0f));
    blur.prepare(10);
    paintRect(0, 0, 64, 48, Blue);
    paintRect(0, 0, 1, 48, Red);
    blur.render(10);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(0, 24), (Rgb{51, 0, 26}));
    EXPECT_PRED_FORMAT2(rgbNear, centre(), scaled(Blue, 0.3));
}

TEST_F(BlurEffects, MotionRefreshesItsTrailOnlyWhenTheIntervalWraps)
{
    BlurMotionEffect motion({&stage, "motion", 0, 10000, 2}, 16, 16, Param::constant(100.0f), 0.5f);
    struct Frame {
        std::uint32_t time;
        Rgb scene;
        Rgb shown;
    };
    const Rgb redBlue = mix(Red, Blue, 0.5);
    const Frame frames[] = {
        {0, Red, Red},                     // the first render always refreshes; the trail was empty
        {50, Blue, Red},                   // same interval: frozen
        {120, Blue, redBlue},              // wrapped: half old trail, half scene
        {150, Green, redBlue},             // frozen again
        {250, Green, redBlue},             // a whole interval later, same phase: no wrap seen
        {310, Green, mix(redBlue, Green, 0.5)},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(testing::Message() << "time " << frame.time);
        motion.prepare(frame.time);
        paintRect(0, 0, 16, 16, frame.scene);
        motion.render(frame.time);
        motion.finish(frame.time);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), frame.shown);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(63, 0), frame.shown);
    }
}

TEST_F(BlurEffects, MotionWithAnIntervalBelowOneFreezesAfterNothing)
{
    // No phase can be computed: the trail is never refreshed and stays black.
    BlurMotionEffect motion({&stage, "motion", 0, 10000, 2}, 16, 16, Param::constant(0.5f), 0.5f);
    motion.prepare(10);
    paintRect(0, 0, 16, 16, Red);
    motion.render(10);
    EXPECT_PRED_FORMAT2(rgbNear, centre(), Black);
}

} // namespace
