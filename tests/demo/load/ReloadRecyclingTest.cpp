#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo/live/Workbench.h"
#include "demo/load/ReloadFrames.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/TempDirectory.h"

namespace {

// A picture turning under a trail: every frame of the trail differs, and a remade trail's first
// frame draws over the black texture a fresh one starts with.
const char* const trailScript = R"(settings { title = "trail" music = "data/music/tune.mod" length = 10000 start = 0 }
graphic { name = "zeta" file = "data/graphics/zeta.png" }
effect ( "framebuffer_clear" ) {
	name = "clear" begin = 0 end = 10000 layer = 0
	clearColor = true clearStencil = false clearDepth = true
	colorValue = ( 0, 0, 0 ) stencilValue = 0 depthValue = 1
}
effect ( "bitmap_standard" ) {
	name = "picture" begin = 0 end = 10000 layer = 1
	texture = "zeta"
	x = 0 y = 0 z = -20 width = 6 height = 6
	angleX = 0 angleY = 0
	angleZ = curve ( "linear" ) { time = 0 value = 0 time = 10000 value = 3600 }
	alpha = 1
}
effect ( "blur_motion" ) {
	name = "trail" begin = 0 end = 10000 layer = 2
	textureSizeX = 64 textureSizeY = 64
	interval = 50
	newAlpha = 0.8
}
)";

// The frame at `time` of the trail production run with --watch, the overlay off; `before` runs
// between the start and that frame.
std::vector<std::uint8_t> trailFrame(std::uint32_t time, const std::function<void(DemoSystem&, FrameGrab&)>& before)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.watch = true;
    LoadedProduction production("tiny", options);
    writeFileText("script.txt", trailScript);
    writeImage("data/graphics/zeta.png", 8, 8, 3, checker({30, 60, 200, 255}, {240, 240, 240, 255}));
    DemoSystem& demo = *production.demo;
    EXPECT_TRUE(startOnOfflineClock(demo));
    demo.workbench()->toggleOverlay();
    FrameGrab grab;
    grab.width = demo.window().width;
    grab.height = demo.window().height;
    demo.setFrameObserver(&grab);
    before(demo, grab);
    demo.music().setOfflineTime(time);
    demo.renderFrame();
    demo.setFrameObserver(nullptr);
    return grab.pixels;
}

// Reloads take the replaced trail's textures for the new one; it still starts from black.
TEST(ReloadRecycling, ARemadeTrailDrawsAsAFreshOneThoughItsTexturesHeldTheOldTrail)
{
    useHeadlessDisplay();
    constexpr std::uint32_t at = 3000;
    const std::vector<std::uint8_t> fresh = trailFrame(at, [](DemoSystem&, FrameGrab&) {});
    ASSERT_GT(distinctColours(fresh), 4u) << "the picture shows";
    const std::vector<std::uint8_t> remade = trailFrame(at, [](DemoSystem& demo, FrameGrab&) {
        std::uint32_t time = 0;
        for (int reload = 0; reload < 2; ++reload) {
            for (int frame = 0; frame < 40; ++frame) {
                demo.music().setOfflineTime(time += 16);
                demo.renderFrame();
            }
            writeFileText("script.txt", std::string(trailScript) + "# reload " + std::to_string(reload) + "\n");
            ASSERT_TRUE(demo.workbench()->reload());
            ASSERT_NE(demo.renderTextureStock(), nullptr);
            EXPECT_EQ(demo.renderTextureStock()->spares(), demo.renderTextureStock()->inUse());
        }
    });
    EXPECT_EQ(remade, fresh);
}

} // namespace
