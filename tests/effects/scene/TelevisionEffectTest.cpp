/*
 * Tests a scan-line overlay that darkens two rows in every four of the frame by its alpha, which
 * is read from a curve at the render time. Each test clears a 32×24 context to white and renders a
 * fresh effect, so any row that is not darkened stays white. The band height follows the stage's
 * window size and scale.
 */
#include <gtest/gtest.h>

#include "effects/EffectFixture.h"
#include "effects/scene/RendererProbes.h"
#include "effects/scene/TelevisionEffect.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::renderer;
using render::Capability;

void clearToWhite() { renderer_probes::clearFrame(render::ClearColor, {1.0f, 1.0f, 1.0f, 1.0f}); }

class TelevisionTest : public EffectTest {
protected:
    TelevisionTest() : EffectTest(32, 24) {}

    // A fresh effect is drawn over white on each call, so each pass of a loop starts from a clean
    // frame.
    void renderOverWhite(float alpha, std::uint32_t time = 0)
    {
        clearToWhite();
        TelevisionEffect television({&stage, "tv", 0, 1000, 0}, Param::constant(alpha));
        television.render(time);
    }
};

TEST_F(TelevisionTest, DarkensTwoRowsInEveryFourByAlpha)
{
    for (float alpha : {0.0f, 0.25f, 1.0f}) {
        renderOverWhite(alpha);
        // mix weights its first colour by alpha: alpha 0 gives white bands, 0.25 gives a light
        // grey, and 1 gives black.
        const Rgb band = mix(Black, White, alpha);
        for (int y = 0; y < context.height(); ++y) {
            const Rgb want = y % 4 < 2 ? band : White;
            for (int x : {0, context.width() / 2, context.width() - 1}) {
                EXPECT_TRUE(near(pixel(x, y), want)) << "alpha " << alpha << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(TelevisionTest, ReadsAlphaAtTheRenderTime)
{
    clearToWhite();
    // The curve rises from 0 at time 0 to 1 at time 1000, so rendering at 500 darkens row 0 by
    // half and leaves row 2 white.
    TelevisionEffect television({&stage, "tv", 0, 1000, 0}, linear({0, 0.0f}, {1000, 1.0f}));
    television.render(500);
    EXPECT_TRUE(near(pixel(5, 0), mix(Black, White, 0.5)));
    EXPECT_TRUE(near(pixel(5, 2), White));
}

TEST_F(TelevisionTest, BandsFollowTheWindowSizeOfEachRender)
{
    // A window record half the context's height stretches the bands to four pixel rows in
    // every eight.
    stage.size.height = context.height() / 2;
    renderOverWhite(1.0f);
    for (int y = 0; y < context.height(); ++y) {
        EXPECT_TRUE(near(pixel(3, y), y % 8 < 4 ? Black : White)) << "row " << y;
    }
}

TEST_F(TelevisionTest, BandsKeepTheScriptsPixelsInAFrameDrawnLarger)
{
    // Each script pixel spans two frame rows: two script rows in four are four frame rows in eight.
    stage.scale = {2.0, 2.0};
    renderOverWhite(1.0f);
    for (int y = 0; y < context.height(); ++y) {
        EXPECT_TRUE(near(pixel(3, y), y % 8 < 4 ? Black : White)) << "row " << y;
    }
}

TEST_F(TelevisionTest, RestoresMatricesAndState)
{
    // The projection is captured before the render to check that the effect puts it back; the
    // matrix mode must also end on model-view.
    const render::Matrix projectionBefore = renderer().projection();
    renderOverWhite(1.0f);
    EXPECT_FALSE(enabled(Capability::Texture2D));
    EXPECT_FALSE(enabled(Capability::Blend));
    EXPECT_TRUE(enabled(Capability::DepthTest));
    EXPECT_TRUE(renderer_probes::matrixCallsActOnModelView());
    EXPECT_TRUE(renderer().projection() == projectionBefore);
}

} // namespace
