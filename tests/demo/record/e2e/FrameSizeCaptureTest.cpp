// `demoplayer --capture` at other sizes than the window's: the picture keeps its shape between
// black bars (or is stretched), every effect covers the same part of it, and supersampling
// smooths its edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/record/CaptureFiles.h"
#include "demo/record/SizesProduction.h"
#include "support/PngReader.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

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

// The frame pixel under the middle of a script pixel, (x, y) counted from the bottom left as GL
// counts them.
Colour atScriptPixel(const RgbImage& frame, const Shape& shape, int x, int y)
{
    const int across = shape.left + static_cast<int>((x + 0.5) * shape.width / 1024.0);
    const int up = static_cast<int>((y + 0.5) * shape.height / 768.0);
    return colourAt(frame, across, shape.top + shape.height - 1 - up);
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

} // namespace
