#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/GLTestContext.h"

TEST(GLSurface, HiddenContextHasNoAlphaAndReadsBackWhatWasCleared)
{
    GLTestContext context(64, 48);
    GLint alphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    EXPECT_EQ(alphaBits, 0);
    glClearColor(1.0f, 0.0f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(near(context.pixel(63, 47), {255, 0, 128}, 1));
}
