/*
 * Checks that the loading bar's edges follow the window size. Each case builds a GLWindow with its
 * width and height, passes it with a null second argument to a LoadingScreen, and compares the
 * four bar fields with the expected values.
 */
#include <gtest/gtest.h>

#include "demo/LoadingScreen.h"
#include "media/GLWindow.h"

namespace {

struct BarCase {
    int width;
    int height;
    int left;
    int right;
    int bottom;
    int top;
};

// Names each parameter case by its size in the test output.
std::ostream& operator<<(std::ostream& out, const BarCase& item)
{
    return out << item.width << "x" << item.height;
}

class LoadingBar : public ::testing::TestWithParam<BarCase> {};

// Each product of the window size and the fraction is truncated toward zero.
TEST_P(LoadingBar, FollowsTheWindowSize)
{
    GLWindow window;
    window.width = GetParam().width;
    window.height = GetParam().height;
    const LoadingScreen screen(window, nullptr);
    EXPECT_EQ(screen.barLeft, GetParam().left);
    EXPECT_EQ(screen.barRight, GetParam().right);
    EXPECT_EQ(screen.barBottom, GetParam().bottom);
    EXPECT_EQ(screen.barTop, GetParam().top);
}

// A 1 x 1 window truncates every edge to 0.
INSTANTIATE_TEST_SUITE_P(LoadingScreen, LoadingBar,
                         ::testing::Values(BarCase{1024, 768, 481, 596, 26, 30}, BarCase{640, 480, 300, 373, 16, 19},
                                           BarCase{1, 1, 0, 0, 0, 0}));

} // namespace
