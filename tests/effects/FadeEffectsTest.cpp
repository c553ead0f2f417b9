/*
 * Checks the two fade effects on a window painted red. The standard fade must lay its colour over
 * the whole window at the alpha parameter and leave the blend state in a fixed form. The crossfade
 * must stretch what its capture region held before and after its render over the whole window,
 * weighted by alpha. The Crossfade fixture's runFrame fixes the call order prepare, render, finish
 * that the crossfade needs, drawing a distinct colour between the calls so each stage's picture
 * can be told apart.
 */
#include "EffectFixture.h"
#include "MatrixModeProbe.h"

#include "effects/FadeCrossfadeEffect.h"
#include "effects/FadeStandardEffect.h"
#include "render/Renderer.h"

namespace {

using FadeEffects = EffectTest;

TEST_F(FadeEffects, StandardFadeLaysItsColourAtAlphaAndLeavesAdditiveBlending)
{
    // The cases show mix(a, b, t) as t parts of a and the rest of b: at alpha 0 only red remains,
    // and at alpha 1 only the fade colour.
    struct Case {
        float alpha;
        Color fadeColor;
        Rgb expected;
    };
    // The colour's own alpha never matters: only the alpha parameter does.
    const Case cases[] = {
        {0.5f, Color(0.0f, 0.0f, 0.0f, 0.0f), mix(Black, Red, 0.5)},
        {0.25f, Color(0.0f, 0.0f, 1.0f, 1.0f), mix(Blue, Red, 0.25)},
        {0.0f, Color(1.0f, 1.0f, 1.0f, 1.0f), Red},
        {1.0f, Color(0.0f, 1.0f, 0.0f, 0.3f), Green},
    };
    render::Renderer& renderer = render::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
        paintRect(0, 0, 64, 48, Red);
        // Blending is set to Zero, Zero first, so the checks after render show that the effect
        // leaves One, One on its own rather than keeping what was already there.
        renderer.blendFunc(render::BlendFactor::Zero, render::BlendFactor::Zero);
        FadeStandardEffect fade({&stage, "fade", 0, 100, 0}, c.fadeColor, Param::constant(c.alpha));
        fade.render(10);
        // The centre and two opposite corners are checked, so the fade must cover the whole window
        // and not just the middle.
        EXPECT_PRED_FORMAT2(rgbNear, centre(), c.expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(0, 0), c.expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(63, 47), c.expected);
        const render::DrawState state = renderer.saveState();
        EXPECT_EQ(state.blendSource, render::BlendFactor::One);
        EXPECT_EQ(state.blendDestination, render::BlendFactor::One);
        EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
        EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
    }
}

// The frame contract around a crossfade whose capture region is 32 x 16 in a 64 x 48 window:
// red drawn before it, blue after it.
class Crossfade : public EffectTest {
protected:
    void runFrame(FadeCrossfadeEffect& crossfade, std::uint32_t time)
    {
        paintRect(0, 0, 64, 48, Green); // outside the region: must not show
        crossfade.prepare(time);
        // Red is the picture before render and blue the one after it; the expected result mixes
        // the two, so each is confined to the 32 x 16 region the effect captures.
        paintRect(0, 0, 32, 16, Red);
        crossfade.render(time);
        paintRect(0, 0, 32, 16, Blue);
        crossfade.finish(time);
    }
};

TEST_F(Crossfade, ShowsAlphaTimesBeforePlusTheRestOfAfterOverTheWholeWindow)
{
    const float alphas[] = {1.0f, 0.0f, 0.25f};
    for (float alpha : alphas) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha);
        FadeCrossfadeEffect crossfade({&stage, "cross", 0, 1000, 3}, 32, 16, Param::constant(alpha));
        runFrame(crossfade, 500);
        // Alpha 1 gives pure red (before), alpha 0 pure blue (after), and 0.25 a quarter red with
        // three quarters blue.
        const Rgb expected = mix(Red, Blue, alpha);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(2, 2), expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(61, 45), expected);
        const render::Renderer& renderer = render::current();
        // The viewport must come back to the whole 64 x 48 window after the smaller capture region
        // was used.
        EXPECT_EQ(renderer.viewport().width, 64);
        EXPECT_EQ(renderer.viewport().height, 48);
        EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
        EXPECT_FALSE(renderer.isEnabled(render::Capability::Texture2D));
        EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
    }
}

TEST_F(Crossfade, RestoresTheModelviewItFound)
{
    FadeCrossfadeEffect crossfade({&stage, "cross", 0, 1000, 3}, 32, 16, Param::constant(0.5f));
    render::Renderer& renderer = render::current();
    // A modelview with a known translation, current as the matrix mode, is what the effect must
    // hand back after its frame.
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.loadIdentity();
    renderer.translate(1.0f, 2.0f, 3.0f);
    runFrame(crossfade, 0);
    EXPECT_TRUE(actsOnModelView(renderer));
    const render::Matrix& matrix = renderer.modelView();
    // The translation sits in column 3 of the matrix, so entries [3][0], [3][1] and [3][2] must
    // still read 1, 2 and 3.
    EXPECT_FLOAT_EQ(matrix[3][0], 1.0f);
    EXPECT_FLOAT_EQ(matrix[3][1], 2.0f);
    EXPECT_FLOAT_EQ(matrix[3][2], 3.0f);
}

} // namespace
