#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/StandaloneStage.h"
#include "effects/Random.h"
#include "media/Texture.h"
#include "script/Curve.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"
#include "support/GLTestContext.h"

using Rgb = GLTestContext::Rgb;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb White{255, 255, 255};

// What blending source over destination with the given source weight gives, channel by channel.
inline Rgb mix(const Rgb& source, const Rgb& destination, double weight)
{
    Rgb result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<int>(std::lround(source[i] * weight + destination[i] * (1.0 - weight)));
    }
    return result;
}

// For EXPECT_PRED_FORMAT2: within 2 per channel, printing both colours otherwise.
inline ::testing::AssertionResult rgbNear(const char* actualText, const char* expectedText, const Rgb& actual,
                                          const Rgb& expected)
{
    if (near(actual, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actualText << " is (" << actual[0] << ", " << actual[1] << ", "
                                         << actual[2] << "), expected " << expectedText << " = (" << expected[0]
                                         << ", " << expected[1] << ", " << expected[2] << ")";
}

inline Rgb scaled(const Rgb& colour, double factor)
{
    return mix(colour, Black, factor);
}

// Fills a rectangle of the frame buffer, whatever the viewport, and leaves the scissor test off.
inline void paintRect(int x, int y, int width, int height, const Rgb& colour)
{
    render::Renderer& renderer = render::current();
    renderer.enable(render::Capability::ScissorTest);
    renderer.scissor(x, y, width, height);
    renderer.clearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 0.0f);
    renderer.clear(render::ClearColor);
    renderer.disable(render::Capability::ScissorTest);
}

// A linear curve through two keypoints.
inline Param linear(Keypoint first, Keypoint second)
{
    Param param;
    param.isConstant = false;
    param.curve.type = CurveType::Linear;
    param.curve.keypoints = {first, second};
    return param;
}

inline bool enabled(render::Capability capability)
{
    return render::current().isEnabled(capability);
}

// An offscreen GL context of the window's size and a stage of the same size;
// the random generator starts afresh for every test.
class EffectTest : public ::testing::Test {
protected:
    explicit EffectTest(int width = 64, int height = 48) : context(width, height)
    {
        stage.size.width = width;
        stage.size.height = height;
        Random::instance().reset();
        // As a frame's framebuffer_clear would leave it: the overlays that keep the depth test
        // on draw at mid depth.
        render::current().clearDepth(1.0f);
        render::current().clear(render::ClearDepth);
    }

    Rgb pixel(int x, int y) const { return context.pixel(x, y); }
    Rgb centre() const { return context.pixel(context.width() / 2, context.height() / 2); }

    // Gives the texture RGBA texels, bottom row first, through its own upload; nearest filtering
    // then shows every texel as it is.
    static void giveTexels(Texture& texture, int width, int height, std::vector<std::uint8_t> rgba)
    {
        texture.upload(DecodedPicture{width, height, 4, std::move(rgba)});
        texture.bind();
        texture.textureObject()->setFilter(render::Filter::Nearest);
    }

    GLTestContext context;
    StandaloneStage stage;
};
