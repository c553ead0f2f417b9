#include "EffectFixture.h"

#include "effects/ScreenCapture.h"
#include "effects/ScreenSpace.h"

namespace {

using ScreenSpaceDrawing = EffectTest;

TEST_F(ScreenSpaceDrawing, BracketMapsPixelsAndGivesBackBothMatrices)
{
    const auto projectionBefore = currentMatrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -7.0f);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        ScreenSpace bracket(64, 48);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        drawPlainQuad({10.0f, 20.0f, 30.0f, 40.0f});
    }
    EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 20), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 39), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(9, 20), Black);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(30, 39), Black);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 40), Black);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projectionBefore);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX)[14], -7.0f);
}

TEST_F(ScreenSpaceDrawing, CaptureCopiesTheRegionAndTheFullQuadStretchesItOverTheWindow)
{
    ScreenCapture capture({&stage, {}, 0, 100, -1}, 8, 4);
    paintRect(0, 0, 64, 48, Blue);
    paintRect(0, 0, 4, 4, Red);
    paintRect(4, 0, 4, 4, Green);
    capture.render(0);
    paintRect(0, 0, 64, 48, Black);

    glDisable(GL_DEPTH_TEST);
    ScreenSpace bracket(64, 48);
    glEnable(GL_TEXTURE_2D);
    capture.bind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawFullQuad(64.0f, 48.0f);
    glDisable(GL_TEXTURE_2D);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(16, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(6, 46), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(48, 24), Green);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(57, 1), Green);
}

} // namespace
