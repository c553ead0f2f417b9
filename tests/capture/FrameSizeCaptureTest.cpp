// `demoplayer --capture` at other sizes than the window's: the picture keeps its shape between
// black bars (or is stretched), every effect covers the same part of it, and supersampling
// smooths its edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureFiles.h"
#include "demo/player/DemoSystem.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "media/RenderTarget.h"
#include "platform/GLSurface.h"
#include "platform/WindowEvents.h"
#include "render/Renderer.h"
#include "support/MainLoopDriver.h"
#include "support/PngReader.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

using Colour = std::array<int, 3>;

constexpr Colour Grey{64, 64, 64};
constexpr Colour Red{255, 0, 0};
constexpr Colour Green{0, 255, 0};
constexpr Colour White{255, 255, 255};
constexpr Colour Black{0, 0, 0};

// At 10 frames a second: frame 0 shows a scissored red clear and a green fade squeezed into a
// 320 x 240 viewport; frames 1 and 2 the grey background pixelized through a capture texture and
// blurred through another. A white square turned by 30 degrees gives every frame slanted edges.
std::string scriptText()
{
    const std::string background =
        "effect ( \"framebuffer_clear\" ) { name = \"grey\" begin = 0 end = 299 layer = 0\n"
        "  clearColor = true clearStencil = false clearDepth = true\n"
        "  colorValue = ( 0.25, 0.25, 0.25 ) stencilValue = 0 depthValue = 1 }\n"
        "effect ( \"scissor\" ) { name = \"clip\" begin = 0 end = 99 layer = 1\n"
        "  x = 100 y = 100 width = 300 height = 200 }\n"
        "effect ( \"framebuffer_clear\" ) { name = \"red\" begin = 0 end = 99 layer = 2\n"
        "  clearColor = true clearStencil = false clearDepth = false\n"
        "  colorValue = ( 1, 0, 0 ) stencilValue = 0 depthValue = 1 }\n"
        "effect ( \"stencil_status\" ) { name = \"unclip\" begin = 0 end = 99 layer = 3 scissor = false }\n"
        "effect ( \"bitmap_standard\" ) { name = \"square\" begin = 0 end = 299 layer = 8 texture = \"white\"\n"
        "  x = 1.5 y = 1 z = -5 width = 0.5 height = 0.5 angleX = 0 angleY = 0 angleZ = 30 alpha = 1 }\n";
    // A viewport would undo a capture's redirection, and a scissor in the script's pixels clips
    // a capture region that keeps its size, so they play in frame 0 only.
    const std::string corner =
        "effect ( \"viewport\" ) { name = \"small\" begin = 0 end = 99 layer = 4 width = 320 height = 240 }\n"
        "effect ( \"fade_standard\" ) { name = \"green\" begin = 0 end = 99 layer = 5\n"
        "  fadeColor = ( 0, 1, 0 ) alpha = 1 }\n"
        "effect ( \"viewport\" ) { name = \"full\" begin = 0 end = 99 layer = 6 width = 1024 height = 768 }\n";
    const std::string captures =
        "effect ( \"distortion_pixelize\" ) { name = \"cells\" begin = 100 end = 199 layer = 9\n"
        "  textureSizeX = 256 textureSizeY = 192 meshSizeX = 16 meshSizeY = 12 }\n"
        "effect ( \"blur_standard\" ) { name = \"blur\" begin = 200 end = 299 layer = 9\n"
        "  textureSizeX = 256 textureSizeY = 256 times = 3 displacement = 2 }\n";
    return "settings { title = \"sizes\" music = \"data/music/tune.mod\" length = 250 start = 0 }\n"
           "graphic { name = \"white\" file = \"data/graphics/white.png\" }\n" +
           background + corner + captures;
}

// How a capture was asked for and where its picture lies in its frame.
struct Shape {
    std::string name;
    std::vector<std::string> options;
    int frameWidth;
    int frameHeight;
    int left;
    int top;
    int width;
    int height;
};

const Shape Plain{"plain", {}, 1024, 768, 0, 0, 1024, 768};
const Shape Wide{"wide", {"--size", "1920x1080"}, 1920, 1080, 240, 0, 1440, 1080};
const Shape Stretched{"stretched", {"--size", "1080p", "--stretch"}, 1920, 1080, 0, 0, 1920, 1080};
// The pixelize cells divide this picture evenly, as they do 1440 x 1080 and 1920 x 1080.
const Shape Tall{"tall", {"--size=768x700"}, 768, 700, 0, 62, 768, 576};
const Shape Smooth{"smooth", {"--supersample", "2"}, 1024, 768, 0, 0, 1024, 768};

Colour colourAt(const RgbImage& image, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(x)) * 3;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

int difference(const Colour& a, const Colour& b)
{
    int most = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    return most;
}

// The frame pixel under the middle of a script pixel, (x, y) counted from the bottom left as GL
// counts them.
Colour atScriptPixel(const RgbImage& frame, const Shape& shape, int x, int y)
{
    const int across = shape.left + static_cast<int>((x + 0.5) * shape.width / 1024.0);
    const int up = static_cast<int>((y + 0.5) * shape.height / 768.0);
    return colourAt(frame, across, shape.top + shape.height - 1 - up);
}

void writeSizesProduction(const fs::path& production)
{
    writeImage(production / "data/graphics/loading.jpg", 16, 16, 3, plain({255, 255, 255, 255}));
    writeImage(production / "data/graphics/white.png", 16, 16, 4, plain({255, 255, 255, 255}));
    writeSilentModule(production / "data/music/tune.mod");
    writeFileText(production / "script.txt", scriptText());
}

class FrameSizeCapture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = std::make_unique<TempDirectory>();
        const fs::path production = *root / "production";
        writeSizesProduction(production);
        for (const Shape* shape : {&Plain, &Wide, &Stretched, &Tall, &Smooth}) {
            ProgramRun run = captureRun(production, *root / shape->name, 10);
            run.arguments.insert(run.arguments.end(), shape->options.begin(), shape->options.end());
            const ProgramResult result = runProgram(run);
            failures += result.exitCode == 0 ? "" : shape->name + ": " + result.err + "\n";
        }
    }
    static void TearDownTestSuite() { root.reset(); }

    void SetUp() override { ASSERT_EQ(failures, ""); }

    static RgbImage frame(const Shape& shape, int index) { return readPngFile(*root / shape.name / frameName(index)); }

    static inline std::unique_ptr<TempDirectory> root;
    static inline std::string failures;
};

TEST_F(FrameSizeCapture, FramesHaveTheSizeAskedForWithBlackBarsBesideThePicture)
{
    for (const Shape* shape : {&Plain, &Wide, &Stretched, &Tall, &Smooth}) {
        SCOPED_TRACE(shape->name);
        const RgbImage image = frame(*shape, 0);
        ASSERT_EQ(image.width, shape->frameWidth);
        ASSERT_EQ(image.height, shape->frameHeight);
        int barPixels = 0;
        int litBarPixels = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool inPicture = x >= shape->left && x < shape->left + shape->width && y >= shape->top &&
                                       y < shape->top + shape->height;
                if (!inPicture) {
                    ++barPixels;
                    litBarPixels += colourAt(image, x, y) == Black ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(litBarPixels, 0) << "of " << barPixels;
        // The picture reaches its edges: grey at the top corners, green at the bottom left.
        const int right = shape->left + shape->width - 1;
        const int bottom = shape->top + shape->height - 1;
        EXPECT_LE(difference(colourAt(image, shape->left, shape->top), Grey), 2);
        EXPECT_LE(difference(colourAt(image, right, shape->top), Grey), 2);
        EXPECT_LE(difference(colourAt(image, shape->left, bottom), Green), 2);
    }
}

TEST_F(FrameSizeCapture, ScissorAndViewportCoverTheSamePartOfThePicture)
{
    const struct {
        int x;
        int y;
        Colour colour;
    } points[] = {
        // The scissor's red, 100..400 across and 100..300 up, at its inside and outside edges.
        {104, 250, Red}, {395, 250, Red}, {350, 104, Red}, {250, 295, Red},
        {95, 250, Grey}, {405, 250, Grey}, {250, 305, Grey}, {600, 400, Grey},
        // The viewport's green, 320 x 240 from the corner, over the red where they meet.
        {4, 4, Green}, {315, 235, Green}, {200, 150, Green}, {325, 150, Red}, {200, 245, Red}, {330, 50, Grey},
    };
    for (const Shape* shape : {&Plain, &Wide, &Stretched, &Tall, &Smooth}) {
        SCOPED_TRACE(shape->name);
        const RgbImage image = frame(*shape, 0);
        for (const auto& point : points) {
            SCOPED_TRACE(testing::Message() << "script pixel " << point.x << ", " << point.y);
            EXPECT_LE(difference(atScriptPixel(image, *shape, point.x, point.y), point.colour), 2);
        }
    }
}

// Each frame's picture, brought back to 1024 x 768 by sampling, is the plain capture's but for
// the pixels along edges, which land differently at another size.
TEST_F(FrameSizeCapture, PictureIsThePlainCaptureScaledCaptureTexturesIncluded)
{
    for (const Shape* shape : {&Wide, &Stretched, &Tall}) {
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(testing::Message() << shape->name << " frame " << index);
            const RgbImage plainFrame = frame(Plain, index);
            const RgbImage image = frame(*shape, index);
            int differing = 0;
            long long total = 0;
            for (int y = 0; y < 768; ++y) {
                for (int x = 0; x < 1024; ++x) {
                    const int apart = difference(colourAt(plainFrame, x, 767 - y), atScriptPixel(image, *shape, x, y));
                    differing += apart > 24 ? 1 : 0;
                    total += apart;
                }
            }
            EXPECT_LT(differing, 1024 * 768 / 100);
            EXPECT_LT(static_cast<double>(total) / (1024 * 768), 2.0);
        }
    }
}

// Pixels that are none of the flat colours the production draws: only where an edge crosses a
// pixel and a supersampled one mixes both sides.
int mixedPixels(const RgbImage& image)
{
    const std::array<Colour, 4> flatColours{Grey, Red, Green, White};
    int mixed = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Colour colour = colourAt(image, x, y);
            const bool flat = std::any_of(flatColours.begin(), flatColours.end(),
                                          [&](const Colour& c) { return difference(colour, c) <= 3; });
            mixed += flat ? 0 : 1;
        }
    }
    return mixed;
}

TEST_F(FrameSizeCapture, SupersampledEdgesHaveIntermediateValuesWherePlainOnesStep)
{
    EXPECT_EQ(mixedPixels(frame(Plain, 0)), 0);
    // The square's four slanted edges are some 550 pixels long.
    EXPECT_GT(mixedPixels(frame(Smooth, 0)), 300);
}

TEST_F(FrameSizeCapture, SizeBeyondWhatTheGLDrawsIsAUsageErrorNamingIt)
{
    ProgramRun run = captureRun(*root / "production", *root / "huge", 10);
    run.arguments.insert(run.arguments.end(), {"--size", "16384x16384", "--supersample", "4"});
    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("--size 16384x16384 with --supersample 4 draws 65536 x 49152 pixels"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(*root / "huge" / frameName(0)));
}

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
