#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/ScreenSpace.h"
#include "media/GLWindow.h"
#include "platform/GLSurface.h"
#include "platform/WindowEvents.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"
#include "support/DrawnTexels.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"

namespace {

class GLWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useHeadlessDisplay();
        window.width = 320;
        window.height = 200;
        window.fullscreen = false;
        window.askWindowedInstead = [this](const std::string& caption, const std::string& text) {
            questions.push_back(caption + ": " + text);
            return answer;
        };
    }

    // Takes every queued event through the window procedure; true if the quit message was among them.
    bool dispatchAll()
    {
        bool quit = false;
        platform::WindowEvent event;
        while (platform::pollEvent(&event)) {
            quit = quit || event.kind == platform::EventKind::Quit;
            window.windowProc(event);
        }
        return quit;
    }

    GLWindow window;
    bool answer = true;
    std::vector<std::string> questions;
};

constexpr render::Rgba RedColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr render::Rgba GreenColour{0.0f, 1.0f, 0.0f, 1.0f};
constexpr render::Rgba BlueColour{0.0f, 0.0f, 1.0f, 1.0f};

// The whole width x height screen space at z, its left edge in one colour and its right in another.
void drawEdgeColouredQuad(int width, int height, float z, const render::Rgba& left, const render::Rgba& right)
{
    const auto across = static_cast<float>(width);
    const auto up = static_cast<float>(height);
    render::Renderer& renderer = render::current();
    renderer.begin(render::Primitive::Quads);
    renderer.color(left);
    renderer.vertex(0.0f, 0.0f, z);
    renderer.vertex(0.0f, up, z);
    renderer.color(right);
    renderer.vertex(across, up, z);
    renderer.vertex(across, 0.0f, z);
    renderer.end();
}

// A 16-bit depth buffer tells apart depths three of its steps apart: the farther quad, drawn
// last, stays behind the nearer. Without a depth buffer, or with a coarser one, it covers it.
bool depthResolvesSixteenBits(int width, int height)
{
    constexpr float step = 1.0f / 65535.0f;
    // In this screen space a window depth d lies at z = 1 - 2d.
    const auto atDepth = [](float depth) { return 1.0f - 2.0f * depth; };
    const ScreenSpace screen(width, height);
    render::current().clear(render::ClearDepth);
    drawEdgeColouredQuad(width, height, atDepth(0.25f), RedColour, RedColour);
    drawEdgeColouredQuad(width, height, atDepth(0.25f + 3.0f * step), GreenColour, GreenColour);
    return near(readPixel(width / 2, height / 2), {255, 0, 0});
}

// A quad red on the left and blue on the right: smooth shading blends them across it.
GLTestContext::Rgb shadedMiddle(int width, int height)
{
    const ScreenSpace screen(width, height);
    render::current().clear(render::ClearDepth);
    drawEdgeColouredQuad(width, height, 0.0f, RedColour, BlueColour);
    return readPixel(width / 2, height / 2);
}

// The alpha a cleared pixel reads back with: 255 whatever was cleared when the frame has none.
int clearedAlpha()
{
    render::Renderer& renderer = render::current();
    renderer.clear(render::ClearColor);
    std::array<std::uint8_t, 4> rgba{};
    renderer.readPixels({0, 0, 1, 1}, true, rgba.data());
    return rgba[3];
}

TEST_F(GLWindowTest, CreateOpensAnActiveWindowWithThePlayersGLState)
{
    ASSERT_TRUE(window.create());
    EXPECT_TRUE(window.active);
    render::Renderer& renderer = render::current();
    EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
    EXPECT_EQ(renderer.saveState().depthFunction, render::DepthFunction::LessOrEqual);
    EXPECT_FLOAT_EQ(renderer.clearColor().alpha, 0.5f);
    EXPECT_EQ(clearedAlpha(), 255) << "the frame has no alpha channel";
    EXPECT_TRUE(depthResolvesSixteenBits(window.width, window.height));
    // The middle pixel's centre lies 160.5 of 320 pixels across.
    EXPECT_TRUE(near(shadedMiddle(window.width, window.height), {127, 0, 128}));
    window.destroy();
    EXPECT_EQ(window.surface, nullptr);
}

struct ResizeCase {
    int width;
    int height;
    int viewportHeight;
};

std::ostream& operator<<(std::ostream& out, const ResizeCase& item)
{
    return out << item.width << "x" << item.height;
}

class ResizeScene : public GLWindowTest, public ::testing::WithParamInterface<ResizeCase> {};

// The projection's aspect ratio is the ratio of its first two diagonal entries.
TEST_P(ResizeScene, SetsViewportAndAspect)
{
    ASSERT_TRUE(window.create());
    GLWindow::resizeScene(GetParam().width, GetParam().height);
    const render::Box viewport = render::current().viewport();
    const std::array<float, 16> projection = currentMatrix(render::MatrixMode::Projection);
    EXPECT_EQ(viewport.width, GetParam().width);
    EXPECT_EQ(viewport.height, GetParam().viewportHeight);
    EXPECT_NEAR(projection[5] / projection[0], static_cast<double>(GetParam().width) / GetParam().viewportHeight, 1e-4);
    EXPECT_EQ(render::current().matrixMode(), render::MatrixMode::ModelView);
}

INSTANTIATE_TEST_SUITE_P(GLWindow, ResizeScene,
                         ::testing::Values(ResizeCase{1024, 768, 768}, ResizeCase{300, 0, 1}, ResizeCase{50, 200, 200}));

TEST_F(GLWindowTest, WindowProcKeepsKeysActivityAndSize)
{
    ASSERT_TRUE(window.create());
    dispatchAll();
    window.windowProc({platform::EventKind::KeyDown, 'A'});
    EXPECT_TRUE(window.keys['A']);
    window.windowProc({platform::EventKind::KeyUp, 'A'});
    EXPECT_FALSE(window.keys['A']);
    // The main loop's own keys wait for the loop, even when released before it looked.
    window.windowProc({platform::EventKind::KeyDown, VirtualKey::F5});
    window.windowProc({platform::EventKind::KeyUp, VirtualKey::F5});
    EXPECT_TRUE(window.keys[VirtualKey::F5]);

    platform::WindowEvent minimised{platform::EventKind::Activate};
    minimised.minimised = true;
    window.windowProc(minimised);
    EXPECT_FALSE(window.active);
    window.windowProc({platform::EventKind::Activate});
    EXPECT_TRUE(window.active);

    platform::WindowEvent resized{platform::EventKind::Resize};
    resized.width = 100;
    resized.height = 0;
    window.windowProc(resized);
    const render::Box viewport = render::current().viewport();
    EXPECT_EQ(viewport.width, 100);
    EXPECT_EQ(viewport.height, 1);
}

TEST_F(GLWindowTest, CloseBoxPostsTheQuitMessage)
{
    ASSERT_TRUE(window.create());
    dispatchAll();
    ASSERT_TRUE(platform::postEvent({platform::EventKind::Close}));
    EXPECT_TRUE(dispatchAll());
}

// Keys travel as the keyboard's codes and come back as the same virtual keys.
TEST_F(GLWindowTest, KeysOfTheMainLoopSurviveTheEventQueue)
{
    ASSERT_TRUE(window.create());
    dispatchAll();
    for (int key : {VirtualKey::F1, VirtualKey::F3, VirtualKey::F4, VirtualKey::F5, VirtualKey::F6, VirtualKey::F8,
                    VirtualKey::Escape, int{'A'}, int{'7'}}) {
        ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyDown, key}));
        platform::WindowEvent event;
        ASSERT_TRUE(platform::pollEvent(&event));
        EXPECT_EQ(event.kind, platform::EventKind::KeyDown);
        EXPECT_EQ(event.key, key);
    }
    // F10 is a system key: it never reaches the key table.
    ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyDown, 0x79}));
    platform::WindowEvent event;
    ASSERT_TRUE(platform::pollEvent(&event));
    EXPECT_EQ(event.kind, platform::EventKind::Other);
    EXPECT_FALSE(platform::postEvent({platform::EventKind::KeyDown, 0xE7}));
}

// The headless display offers 1024 x 768 only, so 800 x 600 fullscreen cannot be set.
TEST_F(GLWindowTest, MissingFullscreenModeAsksAndFallsBackToAWindow)
{
    window.width = 800;
    window.height = 600;
    window.fullscreen = true;
    answer = true;
    ASSERT_TRUE(window.create());
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.surface->isFullscreen());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Aurel GL: The Requested Fullscreen Mode Is Not Supported By\n"
                            "Your Video Card. Use Windowed Mode Instead?");
}

TEST_F(GLWindowTest, DecliningTheFallbackClosesTheProgram)
{
    window.width = 800;
    window.height = 600;
    window.fullscreen = true;
    answer = false;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(window.create());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.surface, nullptr);
    EXPECT_NE(err.find("ERROR: Program Will Now Close.\n"), std::string::npos) << err;
}

TEST_F(GLWindowTest, FullscreenTogglesOnTheSameContext)
{
    window.width = 1024;
    window.height = 768;
    ASSERT_TRUE(window.create());
    const std::vector<std::uint8_t> texel{10, 200, 30, 255};
    render::TextureObject texture;
    texture.upload(1, 1, 4, texel.data());
    render::current().bindTexture(texture);
    ASSERT_TRUE(window.toggleFullscreen());
    EXPECT_TRUE(window.fullscreen);
    EXPECT_TRUE(window.surface->isFullscreen());
    EXPECT_EQ(drawnTexels(texture, window.width, window.height), texel) << "the texture lives on";
    ASSERT_TRUE(window.toggleFullscreen());
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.surface->isFullscreen());
    EXPECT_TRUE(questions.empty());
}

} // namespace
