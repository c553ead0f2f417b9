#include <gtest/gtest.h>

#include <string>

#include "demo/load/LoadingScreen.h"
#include "media/GLWindow.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"

namespace {

struct LoadingScreenCase {
    const char* production;
    int barEnd; // first column past the bar, after the last progress step
};

std::ostream& operator<<(std::ostream& out, const LoadingScreenCase& item)
{
    return out << item.production;
}

class FirstFrame : public ::testing::TestWithParam<LoadingScreenCase> {};

// No effect draws in these productions, so the first frame still holds the last loading screen:
// the tune is the last step counted, so the bar ends full, never past its right end.
TEST_P(FirstFrame, ShowsTheLoadingScreen)
{
    LoadedProduction loaded(GetParam().production);
    DemoSystem& demo = *loaded.demo;
    ASSERT_TRUE(demo.init());
    demo.startPlaying();
    demo.playOnePass();
    ASSERT_EQ(demo.framesDrawn(), 1u);

    const LoadingScreen& screen = *demo.loadingScreen();
    ASSERT_EQ(screen.barLeft, 481);
    ASSERT_EQ(screen.barBottom, 26);
    ASSERT_EQ(screen.barTop, 30);
    const GLTestContext::Rgb black{0, 0, 0};
    const GLTestContext::Rgb white{255, 255, 255};
    const GLTestContext::Rgb grey{128, 128, 128};
    const int end = GetParam().barEnd;
    const struct {
        int x;
        int y;
        GLTestContext::Rgb colour;
    } probes[] = {
        {127, 400, black}, {128, 400, white}, {895, 400, white}, {896, 400, black}, // the picture
        {480, 28, white},  {481, 28, grey},   {end - 1, 28, grey}, {end, 28, white},  // the bar's ends
        {500, 25, white},  {500, 26, grey},   {500, 29, grey},     {500, 30, white},  // its height
    };
    for (const auto& probe : probes) {
        const GLTestContext::Rgb seen = readPixel(probe.x, probe.y);
        EXPECT_TRUE(near(seen, probe.colour)) << "at " << probe.x << "," << probe.y << ": " << seen[0] << " " << seen[1]
                                              << " " << seen[2];
    }
    while (demo.playOnePass()) {
    }
    EXPECT_EQ(demo.finishPlaying(), 0);
    demo.shutdown();
}

// tiny: 2 textures, 2 models and the tune, last progress 5/5; bare: the tune alone, 1/1.
INSTANTIATE_TEST_SUITE_P(Production, FirstFrame,
                         ::testing::Values(LoadingScreenCase{"tiny", 596}, LoadingScreenCase{"bare", 596}),
                         [](const ::testing::TestParamInfo<LoadingScreenCase>& info) {
                             return std::string(info.param.production);
                         });

} // namespace
