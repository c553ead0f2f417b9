/*
 * Checks where LoadingScreen places its progress bar for a window size, and that drawing it at any
 * progress keeps the grey fill between the bar's ends. Placement needs only the window's size,
 * with no picture or GL context. The fill cases draw into a 200 x 200 test context and read back
 * one pixel on the bar's bottom row.
 */
#include <gtest/gtest.h>

#include "demo/load/LoadingScreen.h"
#include "media/GLWindow.h"
#include "media/Texture.h"
#include "support/GLTestContext.h"

namespace {

struct BarCase {
    int width;
    int height;
    int left;
    int right;
    int bottom;
    int top;
};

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

// At 1024 x 768 the edges match those the first-frame test asserts. The 1 x 1 case shows
// truncation taking every edge to 0.
INSTANTIATE_TEST_SUITE_P(LoadingScreen, LoadingBar,
                         ::testing::Values(BarCase{1024, 768, 481, 596, 26, 30}, BarCase{640, 480, 300, 373, 16, 19},
                                           BarCase{1, 1, 0, 0, 0, 0}));

struct ProgressCase {
    const char* label;
    float progress;
    int x; // a column the bar must cover, or must leave black
    bool grey;
};

void PrintTo(const ProgressCase& item, std::ostream* out)
{
    *out << item.label;
}

class LoadingBarFill : public ::testing::TestWithParam<ProgressCase> {};

// At 200 x 200 the bar spans x 94 to 116 on row 7, left of the picture (x 128 on): a progress
// past the ends stays within the bar.
TEST_P(LoadingBarFill, StaysWithinTheBar)
{
    const GLTestContext context(200, 200);
    GLWindow window;
    window.width = context.width();
    window.height = context.height();
    Texture picture("loading", "loading.jpg");
    LoadingScreen screen(window, &picture);
    ASSERT_EQ(screen.barLeft, 94);
    ASSERT_EQ(screen.barRight, 116);

    screen.draw(GetParam().progress);

    const GLTestContext::Rgb expected = GetParam().grey ? GLTestContext::Rgb{128, 128, 128} : GLTestContext::Rgb{0, 0, 0};
    EXPECT_TRUE(near(context.pixel(GetParam().x, screen.barBottom), expected)) << "column " << GetParam().x;
}

// Column 114 lies inside the 94 to 116 bar, so a full bar covers it. Column 120 lies past the
// right end but left of the picture at 128, so it stays black even at 2.0. Column 91 lies left of
// the bar, so at -1.0 it stays black too.
INSTANTIATE_TEST_SUITE_P(LoadingScreen, LoadingBarFill,
                         ::testing::Values(ProgressCase{"full_reaches_the_right_end", 1.0f, 114, true},
                                           ProgressCase{"past_full_stops_at_the_right_end", 2.0f, 120, false},
                                           ProgressCase{"below_zero_stays_right_of_the_left_end", -1.0f, 91, false}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.label); });

} // namespace
