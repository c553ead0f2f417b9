#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "demo/player/DemoSystem.h"
#include "demo/record/SizesProduction.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "media/RenderTarget.h"
#include "platform/WindowEvents.h"
#include "render/Renderer.h"
#include "support/MainLoopDriver.h"
#include "support/TempDirectory.h"

namespace {

// What the window shows: its back buffer as the swap is about to present it, bottom row first.
class WindowGrab {
public:
    explicit WindowGrab(GLWindow& window) : shown(window.beforeSwap)
    {
        window.beforeSwap = [this] {
            shown();
            RenderTarget::bindWindow();
            pixels.assign(static_cast<std::size_t>(Width) * Height * 3, 0);
            render::current().readPixels({0, 0, Width, Height}, false, pixels.data());
            // Showing the picture leaves its frame buffer bound, as the next frame expects; the
            // second copy is the same as the first.
            shown();
        };
    }

    Colour at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    static constexpr int Width = 1280;
    static constexpr int Height = 720;

private:
    std::function<void()> shown;
    std::vector<std::uint8_t> pixels;
};

// `--windowed --size 1280x720`: a window of that size shows the picture between bars, and a
// capturing effect restores the whole picture's viewport after the window changed its size.
TEST(SizedWindow, ShowsThePictureBetweenBarsAndCapturesFollowTheWindowsSize)
{
    TempDirectory root;
    writeSizesProduction(root / "production");
    const WorkingDirectory inProduction(root / "production");
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.noSound = true;
    options.frameSize = std::make_pair(WindowGrab::Width, WindowGrab::Height);
    DemoSystem demo(options);
    ASSERT_TRUE(startOnOfflineClock(demo));
    EXPECT_EQ(demo.window().width, WindowGrab::Width);
    EXPECT_EQ(demo.windowSize().width, 960);
    EXPECT_EQ(demo.windowSize().height, 720);

    const WindowGrab grab(demo.window());
    demo.music().setOfflineTime(50);
    demo.renderFrame();
    // Bars 160 wide; the picture's grey top and the green of its 320 x 240 corner, scaled.
    const struct {
        int x;
        int y;
        Colour colour;
    } points[] = {{5, 360, Black}, {159, 700, Black}, {1120, 10, Black}, {1275, 360, Black},
                  {165, 700, Grey}, {1115, 700, Grey}, {165, 5, Green}, {455, 220, Green}, {465, 220, Red}};
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << "window pixel " << point.x << ", " << point.y);
        EXPECT_LE(difference(grab.at(point.x, point.y), point.colour), 2);
    }

    platform::WindowEvent resized;
    resized.kind = platform::EventKind::Resize;
    resized.width = 800;
    resized.height = 800;
    demo.window().windowProc(resized);
    EXPECT_EQ(demo.windowSize().width, 800);
    EXPECT_EQ(demo.windowSize().height, 600);
    // Frame 1 ends with the pixelize, which draws over the whole picture at its new size.
    demo.music().setOfflineTime(150);
    demo.renderFrame();
    const render::Box viewport = render::current().viewport();
    EXPECT_EQ((std::array<int, 4>{viewport.x, viewport.y, viewport.width, viewport.height}),
              (std::array<int, 4>{0, 0, 800, 600}));
    demo.shutdown();
}

} // namespace
