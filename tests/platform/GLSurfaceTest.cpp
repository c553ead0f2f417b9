/*
 * Checks that a GL surface and the renderer work together on a headless display. One test clears a
 * hidden test context and reads one pixel back. The other builds a surface for each GL API and
 * checks that the renderer sees that same API and draws into it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/GLSurface.h"
#include "render/Renderer.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"

TEST(GLSurface, HiddenContextHasNoAlphaAndReadsBackWhatWasCleared)
{
    GLTestContext context(64, 48);
    render::Renderer& renderer = render::current();
    // Red 1.0 comes back as 255 and blue 0.5 as 127.5, so 128 lies within the tolerance of 1.
    renderer.clearColor(1.0f, 0.0f, 0.5f, 0.0f);
    renderer.clear(render::ClearColor);
    // Without an alpha channel the alpha cleared to 0 reads back as 1.
    std::array<std::uint8_t, 4> rgba{};
    // The pixel at 63, 47 is the last one of the 64 by 48 context.
    renderer.readPixels({63, 47, 1, 1}, true, rgba.data());
    EXPECT_EQ(rgba[3], 255);
    EXPECT_TRUE(near(context.pixel(63, 47), {255, 0, 128}, 1));
}

class GLSurfaceApi : public ::testing::TestWithParam<platform::GLApi> {};

// The context speaks the GL asked for, and the renderer draws in it.
TEST_P(GLSurfaceApi, ContextIsTheOneAskedForAndDraws)
{
    useHeadlessDisplay();
    platform::SurfaceOptions options;
    options.title = "api";
    options.width = 32;
    options.height = 16;
    options.hidden = true;
    options.api = GetParam();
    std::string error;
    const std::unique_ptr<platform::GLSurface> surface = platform::GLSurface::create(options, &error);
    ASSERT_NE(surface, nullptr) << error;
    EXPECT_EQ(surface->api(), GetParam());

    render::Renderer renderer;
    // The renderer's embedded flag must agree with the API the surface was made with, and must be
    // true only for Es.
    EXPECT_EQ(renderer.isEmbedded(), GetParam() == platform::GLApi::Es);
    renderer.clearColor(0.0f, 1.0f, 0.0f, 0.0f);
    renderer.clear(render::ClearColor);
    EXPECT_TRUE(near(readPixel(31, 15), {0, 255, 0}, 1));
}

INSTANTIATE_TEST_SUITE_P(GLSurface, GLSurfaceApi, ::testing::Values(platform::GLApi::Desktop, platform::GLApi::Es),
                         [](const ::testing::TestParamInfo<platform::GLApi>& info) {
                             // Gives each instance a readable name in the test output.
                             return std::string(info.param == platform::GLApi::Es ? "OpenGLES30" : "OpenGL33Core");
                         });
