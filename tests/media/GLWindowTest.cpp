#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/GLWindow.h"
#include "platform/GLSurface.h"
#include "platform/WindowEvents.h"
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

TEST_F(GLWindowTest, CreateOpensAnActiveWindowWithThePlayersGLState)
{
    ASSERT_TRUE(window.create());
    EXPECT_TRUE(window.active);
    GLint depthBits = 0;
    GLint alphaBits = -1;
    GLint depthFunction = 0;
    GLint shading = 0;
    GLfloat clear[4] = {};
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_GE(depthBits, 16);
    EXPECT_EQ(alphaBits, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    EXPECT_EQ(shading, GL_SMOOTH);
    EXPECT_FLOAT_EQ(clear[3], 0.5f);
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
    GLint viewport[4] = {};
    GLfloat projection[16] = {};
    GLint mode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(viewport[2], GetParam().width);
    EXPECT_EQ(viewport[3], GetParam().viewportHeight);
    EXPECT_NEAR(projection[5] / projection[0], static_cast<double>(GetParam().width) / GetParam().viewportHeight, 1e-4);
    EXPECT_EQ(mode, GL_MODELVIEW);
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
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 1);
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
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(window.toggleFullscreen());
    EXPECT_TRUE(window.fullscreen);
    EXPECT_TRUE(window.surface->isFullscreen());
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(window.toggleFullscreen());
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.surface->isFullscreen());
    EXPECT_TRUE(questions.empty());
}

} // namespace
