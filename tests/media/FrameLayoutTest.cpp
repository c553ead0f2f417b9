/*
 * Checks layoutFrame, which places the largest 4:3 picture that fits centred in the frame (or over
 * the whole frame when stretched), and composeFrame, which averages a supersampled drawing down
 * into that place and paints the rest black. The cases pin down how each picture size is rounded
 * and where the odd pixel of bar goes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/FrameLayout.h"
#include "media/ImageFiles.h"

namespace {

// Traces: 1920 x 1080 keeps height 1080, width 1080 * 4 / 3 = 1440, left (1920 - 1440) / 2 = 240;
// 1001 x 1000 gives height 750.75, rounded to 751, and top (1000 - 751) / 2 rounded down to 124,
// leaving 125 rows below.
TEST(FrameLayout, PictureIsTheLargestFourByThreeThatFitsCentredUnlessStretched)
{
    const struct {
        int width;
        int height;
        bool stretch;
        PixelRect picture;
    } cases[] = {
        {1024, 768, false, {0, 0, 1024, 768}},
        {1920, 1080, false, {240, 0, 1440, 1080}}, // 16:9: bars left and right
        {3840, 2160, false, {480, 0, 2880, 2160}},
        {1000, 1000, false, {0, 125, 1000, 750}},  // taller: bars above and below
        {1001, 1000, false, {0, 124, 1001, 751}},  // 750.75 rounds to 751; the odd row goes below
        {1, 1, false, {0, 0, 1, 1}},               // never less than a pixel
        {1920, 1080, true, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.stretch ? " stretched" : ""));
        // The last argument is the supersampling factor, 1 here, so the drawn size equals the
        // picture's.
        const FrameLayout layout = layoutFrame(c.width, c.height, c.stretch, 1);
        EXPECT_EQ(layout.frameWidth, c.width);
        EXPECT_EQ(layout.frameHeight, c.height);
        EXPECT_EQ(layout.picture.left, c.picture.left);
        EXPECT_EQ(layout.picture.top, c.picture.top);
        EXPECT_EQ(layout.picture.width, c.picture.width);
        EXPECT_EQ(layout.picture.height, c.picture.height);
    }
}

TEST(FrameLayout, OnlyTheScriptsOwnSizeWithoutSupersamplingIsPlain)
{
    EXPECT_TRUE(layoutFrame(1024, 768, false, 1).isPlain());
    EXPECT_TRUE(layoutFrame(1024, 768, true, 1).isPlain());
    EXPECT_FALSE(layoutFrame(1024, 768, false, 2).isPlain());
    // 1440 x 1080 is 4:3 and fills the frame with no bars, yet it is not plain: only 1024 x 768
    // with a factor of 1 is.
    EXPECT_FALSE(layoutFrame(1440, 1080, false, 1).isPlain());
    EXPECT_FALSE(layoutFrame(1920, 1080, false, 1).isPlain());
    const FrameLayout fine = layoutFrame(1920, 1080, false, 3);
    // The render size is the picture times the factor: 1440 * 3 = 4320 and 1080 * 3 = 3240.
    EXPECT_EQ(fine.renderWidth(), 4320);
    EXPECT_EQ(fine.renderHeight(), 3240);
}

// A picture drawn 4 x 2 at twice the size of its 2 x 1 place in a 4 x 3 frame.
TEST(FrameLayout, ComposedFrameHoldsTheRoundedBlockMeansInPlaceAndBlackBars)
{
    FrameLayout layout;
    layout.frameWidth = 4;
    layout.frameHeight = 3;
    layout.picture = {1, 1, 2, 1};
    layout.supersample = 2;
    RgbImage drawn;
    drawn.width = 4;
    drawn.height = 2;
    // Left block: 0, 255, 255, 255 -> 191.25 -> 191; right block: 10, 11, 10, 11 -> 10.5 -> 11.
    const std::uint8_t values[2][4] = {{0, 255, 10, 11}, {255, 255, 10, 11}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                drawn.pixels.push_back(values[y][x]);
            }
        }
    }
    RgbImage frame;
    // Stale bytes of the wrong count make composeFrame resize the buffer and write every bar
    // pixel, not just the picture.
    frame.pixels.assign(100, 7); // left over from an earlier frame
    composeFrame(drawn, layout, frame);
    ASSERT_EQ(frame.width, 4);
    ASSERT_EQ(frame.height, 3);
    // All black except row 1, columns 1 and 2, where the two averaged blocks land.
    std::vector<std::uint8_t> expected(4 * 3 * 3, 0);
    for (int channel = 0; channel < 3; ++channel) {
        expected[(1 * 4 + 1) * 3 + channel] = 191;
        expected[(1 * 4 + 2) * 3 + channel] = 11;
    }
    EXPECT_EQ(frame.pixels, expected);
}

} // namespace
