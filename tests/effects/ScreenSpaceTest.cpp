/*
 * Checks ScreenSpace and ScreenCapture together. The bracket maps window pixels onto drawing
 * coordinates and hands both matrices back when it leaves scope. A capture copies a window region
 * into a texture, which drawFullQuad then stretches over the whole window.
 */
#include "EffectFixture.h"
#include "MatrixModeProbe.h"

#include "effects/ScreenCapture.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

using ScreenSpaceDrawing = EffectTest;

TEST_F(ScreenSpaceDrawing, BracketMapsPixelsAndGivesBackBothMatrices)
{
    render::Renderer& renderer = render::current();
    const render::Matrix projectionBefore = renderer.projection();
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.loadIdentity();
    // The modelview is moved to z -7 beforehand; this must not shift the quad drawn inside the
    // bracket, and the translation must be back afterwards.
    renderer.translate(0.0f, 0.0f, -7.0f);
    renderer.disable(render::Capability::DepthTest);
    renderer.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    renderer.clear(render::ClearColor);
    {
        ScreenSpace bracket(64, 48);
        renderer.color(1.0f, 0.0f, 0.0f, 1.0f);
        drawPlainQuad({10.0f, 20.0f, 30.0f, 40.0f});
    }
    // The quad from corner (10, 20) to corner (30, 40) covers x 10..29 and y 20..39.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 20), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 39), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(9, 20), Black);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(30, 39), Black);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 40), Black);

    EXPECT_TRUE(actsOnModelView(renderer));
    EXPECT_TRUE(renderer.projection() == projectionBefore);
    EXPECT_EQ(renderer.modelView()[3][2], -7.0f);
}

TEST_F(ScreenSpaceDrawing, CaptureCopiesTheRegionAndTheFullQuadStretchesItOverTheWindow)
{
    ScreenCapture capture({&stage, {}, 0, 100, -1}, 8, 4);
    paintRect(0, 0, 64, 48, Blue);
    paintRect(0, 0, 4, 4, Red);
    paintRect(4, 0, 4, 4, Green);
    capture.render(0);
    paintRect(0, 0, 64, 48, Black);

    render::Renderer& renderer = render::current();
    renderer.disable(render::Capability::DepthTest);
    ScreenSpace bracket(64, 48);
    renderer.enable(render::Capability::Texture2D);
    capture.bind();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(64.0f, 48.0f);
    renderer.disable(render::Capability::Texture2D);
    // The 8 x 4 capture is red in its left half and green in its right, so once stretched to 64 x
    // 48 the window's left half is red and its right half green.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(16, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(6, 46), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(48, 24), Green);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(57, 1), Green);
}

} // namespace
