#include "EffectFixture.h"

#include "effects/FadeCrossfadeEffect.h"
#include "effects/FadeStandardEffect.h"

namespace {

using FadeEffects = EffectTest;

GLint blendFunction(GLenum which)
{
    GLint value = -1;
    glGetIntegerv(which, &value);
    return value;
}

TEST_F(FadeEffects, StandardFadeLaysItsColourAtAlphaAndLeavesAdditiveBlending)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
        paintRect(0, 0, 64, 48, Red);
        glBlendFunc(GL_ZERO, GL_ZERO);
        FadeStandardEffect fade({&stage, "fade", 0, 100, 0}, c.fadeColor, Param::constant(c.alpha));
        fade.render(10);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), c.expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(0, 0), c.expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(63, 47), c.expected);
        EXPECT_EQ(blendFunction(GL_BLEND_SRC), GL_ONE);
        EXPECT_EQ(blendFunction(GL_BLEND_DST), GL_ONE);
        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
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
        const Rgb expected = mix(Red, Blue, alpha);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(2, 2), expected);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(61, 45), expected);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 64);
        EXPECT_EQ(viewport[3], 48);
        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_FALSE(enabled(GL_TEXTURE_2D));
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    }
}

TEST_F(Crossfade, RestoresTheModelviewItFound)
{
    FadeCrossfadeEffect crossfade({&stage, "cross", 0, 1000, 3}, 32, 16, Param::constant(0.5f));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    runFrame(crossfade, 0);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat matrix[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[12], 1.0f);
    EXPECT_FLOAT_EQ(matrix[13], 2.0f);
    EXPECT_FLOAT_EQ(matrix[14], 3.0f);
}

} // namespace
