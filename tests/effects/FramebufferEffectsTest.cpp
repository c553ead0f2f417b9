#include "EffectFixture.h"

#include "effects/FramebufferClearEffect.h"
#include "effects/ScissorEffect.h"
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"

namespace {

using FramebufferEffects = EffectTest;

float depthAt(int x, int y)
{
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

TEST_F(FramebufferEffects, ClearHonoursItsFlagsButAlwaysSetsTheClearValues)
{
    struct Case {
        bool clearColor;
        bool clearDepth;
        Rgb expectedColour;
        float expectedDepth;
    };
    const Case cases[] = {
        {true, true, Blue, 0.0f},
        {true, false, Blue, 1.0f},
        {false, true, Red, 0.0f},
        {false, false, Red, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.clearColor << " depth " << c.clearDepth);
        paintRect(0, 0, 64, 48, Red);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Alpha 1 in the colour must not matter: the buffer's alpha is cleared to 0 regardless.
        FramebufferClearEffect clear({&stage, "clear", 0, 100, 0}, c.clearColor, false, c.clearDepth,
                                     Color(0.0f, 0.0f, 1.0f, 1.0f), 0, 0.0f);
        clear.render(50);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 10), c.expectedColour);
        EXPECT_NEAR(depthAt(10, 10), c.expectedDepth, 0.001f);

        GLfloat clearValue[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearValue);
        EXPECT_FLOAT_EQ(clearValue[2], 1.0f);
        EXPECT_FLOAT_EQ(clearValue[3], 0.0f);
        GLfloat depthValue = -1.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthValue);
        EXPECT_FLOAT_EQ(depthValue, 0.0f);
    }
}

TEST_F(FramebufferEffects, ScissorClipsLaterClearsUntilStencilStatusSwitchesItOff)
{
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
    EXPECT_PRED_FORMAT2(rgbNear, pixel(29, 16), Green);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(9, 5), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(30, 5), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(10, 17), Red);

    on.render(0);
    EXPECT_TRUE(enabled(GL_SCISSOR_TEST));
    off.render(0);
    EXPECT_FALSE(enabled(GL_SCISSOR_TEST));
    clear.render(0);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(0, 0), Green);
}

TEST_F(FramebufferEffects, ViewportSetsTheRectangleFromTheOrigin)
{
    ViewportEffect viewport({&stage, "v", 0, 1000, 1}, 320, 240);
    viewport.render(0);
    GLint rectangle[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, rectangle);
    EXPECT_EQ(rectangle[0], 0);
    EXPECT_EQ(rectangle[1], 0);
    EXPECT_EQ(rectangle[2], 320);
    EXPECT_EQ(rectangle[3], 240);
}

} // namespace
