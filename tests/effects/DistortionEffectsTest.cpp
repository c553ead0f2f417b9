/*
 * Exercises the pixelize, standard distortion and water effects on offscreen contexts, mostly
 * through their public fields. Pixelize cases paint a 25 x 20 region, render, and read the frame
 * back to find uniform cells and black remainder strips. Standard distortion cases reset the
 * generator, record its draws and reset it again. They then compare the vertex offsets a render
 * gives with values rebuilt from those draws. Water cases call step directly and read the two
 * height buffers that current and previous swap between.
 */
#include "EffectFixture.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "effects/DistortionPixelizeEffect.h"
#include "effects/DistortionStandardEffect.h"
#include "effects/DistortionWaterEffect.h"
#include "render/Renderer.h"

namespace {

// A window of 50 x 40: neither side a multiple of the 4 x 3 cells.
class Pixelize : public EffectTest {
protected:
    Pixelize() : EffectTest(50, 40) {}
};

TEST_F(Pixelize, CellsTakeTheColourAtTheirCornerAndTheRemainderStripsStayBlack)
{
    DistortionPixelizeEffect pixelize({&stage, "pixels", 0, 100, 2}, 25, 20, 4, 3);
    // Both sizes equal the window divided by the cell counts with the fraction dropped: 50 / 4 =
    // 12.5 gives 12, and 40 / 3 ≈ 13.3 gives 13.
    ASSERT_FLOAT_EQ(pixelize.cellWidth, 12.0f);
    ASSERT_FLOAT_EQ(pixelize.cellHeight, 13.0f);
    pixelize.prepare(5);
    // Cell corners sample texel columns 0, 6, 12, 18 and rows 0, 6.5, 13 of the 25 x 20 picture.
    const Rgb magenta{255, 0, 255};
    const Rgb cyan{0, 255, 255};
    // The painted quadrants split at region column 9 and row 10. Corner texel columns 0 and 6
    // therefore read the left colours and 12 and 18 the right ones, while rows 0 and 6.5 read the
    // lower pair and 13 the upper.
    paintRect(0, 0, 9, 10, Red);
    paintRect(9, 0, 16, 10, Green);
    paintRect(0, 10, 9, 10, magenta);
    paintRect(9, 10, 16, 10, cyan);
    pixelize.render(5);

    const std::vector<std::uint8_t> frame = context.readRgb();
    const auto at = [&frame](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 50 + static_cast<std::size_t>(x)) * 3;
        return Rgb{frame[i], frame[i + 1], frame[i + 2]};
    };
    for (int cellX = 0; cellX < 4; ++cellX) {
        for (int cellY = 0; cellY < 3; ++cellY) {
            const Rgb corner = at(cellX * 12, cellY * 13);
            int differing = 0;
            for (int x = cellX * 12; x < cellX * 12 + 12; ++x) {
                for (int y = cellY * 13; y < cellY * 13 + 13; ++y) {
                    // Tolerance 0 demands that every pixel of a cell equal its corner exactly.
                    differing += near(at(x, y), corner, 0) ? 0 : 1;
                }
            }
            EXPECT_EQ(differing, 0) << "cell " << cellX << ", " << cellY;
        }
    }
    // Cell (1, 1) at pixel (12, 13) samples texel (6, 6.5), inside the red quadrant. Cell (2, 1)
    // at (24, 13) samples column 12, which is green.
    EXPECT_PRED_FORMAT2(rgbNear, at(12, 13), Red);
    EXPECT_PRED_FORMAT2(rgbNear, at(24, 13), Green);
    EXPECT_PRED_FORMAT2(rgbNear, at(12, 26), magenta);
    EXPECT_PRED_FORMAT2(rgbNear, at(24, 26), cyan);
    // Four cells of 12 cover columns 0 to 47 and three cells of 13 cover rows 0 to 38, leaving
    // columns 48 and 49 and row 39 unpainted.
    for (int y = 0; y < 40; ++y) {
        EXPECT_PRED_FORMAT2(rgbNear, at(48, y), Black) << "right strip, row " << y;
        EXPECT_PRED_FORMAT2(rgbNear, at(49, y), Black) << "right strip, row " << y;
    }
    for (int x = 0; x < 50; ++x) {
        EXPECT_PRED_FORMAT2(rgbNear, at(x, 39), Black) << "top strip, column " << x;
    }
}

TEST_F(Pixelize, CellsFollowAFrameThatChangedSizeSinceConstruction)
{
    stage.size = {40, 30};
    DistortionPixelizeEffect pixelize({&stage, "pixels", 0, 100, 2}, 25, 20, 4, 3);
    // Cells come from the size at prepare time: 48 / 4 = 12 and 39 / 3 = 13, whereas the size at
    // construction would give 10 and 10.
    stage.size = {48, 39};
    pixelize.prepare(5);
    paintRect(0, 0, 50, 40, Red);
    pixelize.render(5);
    EXPECT_FLOAT_EQ(pixelize.cellWidth, 12.0f);
    EXPECT_FLOAT_EQ(pixelize.cellHeight, 13.0f);
    // The cells reach the frame's new edges, beyond its size at construction.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(47, 38), Red);
}

using Distortion = EffectTest;

// The left half of the 32 x 24 capture region red, the right half blue.
void paintHalves()
{
    paintRect(0, 0, 16, 24, Red);
    paintRect(16, 0, 16, 24, Blue);
}

DistortionStandardEffect standardDistortion(StandaloneStage* stage, std::int32_t quadsX, std::int32_t quadsY)
{
    // The last three constants are the height, x and y spans that expectedOffsets applies; 64 / 48
    // is the window aspect.
    return DistortionStandardEffect({stage, "distort", 0, 10000, 2}, 32, 24, quadsX, quadsY, Param::constant(100.0f),
                                    64.0f / 48.0f, Param::constant(0.1f), Param::constant(0.2f), Param::constant(0.3f));
}

TEST_F(Distortion, StandardWithTwoQuadsAcrossStaysFlatAndDrawsNoRandomNumbers)
{
    // With two quads across, the only inner column is also the last, so no vertex moves.
    DistortionStandardEffect distortion = standardDistortion(&stage, 2, 5);
    distortion.prepare(0);
    paintHalves();
    distortion.render(0);
    // The flat mesh, 1.2 units away and as wide as the window's aspect, nearly fills the view.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(28, 4), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(36, 44), Blue);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 24), Blue);
    EXPECT_FALSE(render::current().isEnabled(render::Capability::Texture2D));
    // The fixture reset the generator, so reading 41, its first draw after a reset, shows the
    // render never called it.
    EXPECT_EQ(demoRandom(), 41) << "the generator was used";
}

// The offsets the distortion's draws give: three per moving vertex, height then x then y.
struct Offsets {
    float height;
    float horizontal;
    float vertical;
};
Offsets expectedOffsets(int first, int second, int third)
{
    const auto offset = [](int draw, double span) {
        // draw % 100 lies between 0 and 99, so an offset falls in [-span/2, span/2). For example,
        // draw 41 with span 0.1 gives 0.041 - 0.05 = -0.009.
        return static_cast<float>((draw % 100) * span * 0.01 - span * 0.5);
    };
    return {offset(first, 0.1), offset(second, 0.2), offset(third, 0.3)};
}

TEST_F(Distortion, StandardMovesOnlyInnerVerticesAndOnlyWhenTheIntervalWraps)
{
    DistortionStandardEffect distortion = standardDistortion(&stage, 4, 4);
    // Inner vertices visited column by column: (1, 1), (1, 2), (2, 1), (2, 2).
    const std::pair<std::uint32_t, std::uint32_t> moving[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    const auto expectMoves = [&](std::uint32_t time) {
        std::vector<int> draws;
        // Twelve draws are three for each of the four moving vertices. Resetting again lets the
        // render take the same sequence.
        Random::instance().reset();
        for (int i = 0; i < 12; ++i) {
            draws.push_back(demoRandom());
        }
        Random::instance().reset();
        distortion.render(time);
        for (std::size_t v = 0; v < 4; ++v) {
            const std::size_t k = distortion.vertexIndex(moving[v].first, moving[v].second);
            const Offsets expected = expectedOffsets(draws[v * 3], draws[v * 3 + 1], draws[v * 3 + 2]);
            EXPECT_FLOAT_EQ(distortion.heightOffsets[k], expected.height) << "vertex " << v;
            EXPECT_FLOAT_EQ(distortion.horizontalOffsets[k], expected.horizontal) << "vertex " << v;
            EXPECT_FLOAT_EQ(distortion.verticalOffsets[k], expected.vertical) << "vertex " << v;
        }
    };
    expectMoves(0);

    // Within the same interval nothing moves and nothing is drawn from the generator.
    const std::vector<float> held = distortion.heightOffsets;
    Random::instance().reset();
    // Time 60 stays in the interval that began at 0, while 130 further on moves the vertices
    // again.
    distortion.render(60);
    EXPECT_EQ(distortion.heightOffsets, held);
    EXPECT_EQ(demoRandom(), 41);

    expectMoves(130);

    // The outer ring and the last inner column and row never move.
    for (std::uint32_t gx = 0; gx <= 4; ++gx) {
        for (std::uint32_t gy = 0; gy <= 4; ++gy) {
            const bool inner = gx >= 1 && gx <= 2 && gy >= 1 && gy <= 2;
            if (!inner) {
                const std::size_t k = distortion.vertexIndex(gx, gy);
                EXPECT_EQ(distortion.heightOffsets[k], 0.0f) << gx << ", " << gy;
                EXPECT_EQ(distortion.horizontalOffsets[k], 0.0f) << gx << ", " << gy;
                EXPECT_EQ(distortion.verticalOffsets[k], 0.0f) << gx << ", " << gy;
            }
        }
    }
}

DistortionWaterEffect water(StandaloneStage* stage, std::int32_t quads, float generators, float damping)
{
    // Drop count and damping vary per test, and the other constants stay fixed.
    return DistortionWaterEffect({stage, "water", 0, 10000, 2}, 32, 24, quads, quads, Param::constant(generators),
                                 Param::constant(1.0f), Param::constant(damping), Param::constant(100.0f),
                                 64.0f / 48.0f);
}

TEST_F(Distortion, WaterStepsDropWaveDampAndSwapOnAFourByFourGrid)
{
    // The first four draws, 41, 18467, 6334 and 26500, taken modulo 3 put the two drops on
    // (3, 3), the last inner column and row, and on (2, 2).
    for (float damping : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "damping " << damping);
        Random::instance().reset();
        DistortionWaterEffect surface = water(&stage, 4, 2.0f, damping);
        const float keep = 1.0f - damping;

        // One step writes the drops into buffer 0 and the spread wave into buffer 1, then marks
        // buffer 1 as current.
        surface.step(0);
        EXPECT_EQ(surface.current, 1u);
        EXPECT_EQ(surface.previous, 0u);
        const auto& drops = surface.heights[0];
        EXPECT_EQ(drops[3][3], 1.0f);
        EXPECT_EQ(drops[2][2], 1.0f);
        EXPECT_EQ(drops[1][1], 0.0f);
        const auto& wave = surface.heights[1];
        // (1, 2) and (2, 1) border the drop at (2, 2) and get 0.5 of it, times keep.
        EXPECT_FLOAT_EQ(wave[1][2], 0.5f * keep);
        EXPECT_FLOAT_EQ(wave[2][1], 0.5f * keep);
        EXPECT_FLOAT_EQ(wave[1][1], 0.0f);
        EXPECT_FLOAT_EQ(wave[2][2], 0.0f);

        // No drops this time: the older buffer (with the drops) becomes the new wave.
        surface.numGenerators = Param::constant(0.0f);
        surface.step(100);
        EXPECT_EQ(surface.current, 0u);
        EXPECT_EQ(surface.previous, 1u);
        const auto& next = surface.heights[0];
        const float k = 0.5f * keep;
        // With damping 0 this gives 0.5 at (1, 1) and (0.5 - 1) = -0.5 at (2, 2); with damping 1
        // both are 0.
        EXPECT_FLOAT_EQ(next[1][1], k * keep);
        EXPECT_FLOAT_EQ(next[1][2], 0.0f);
        EXPECT_FLOAT_EQ(next[2][1], 0.0f);
        EXPECT_FLOAT_EQ(next[2][2], (k - 1.0f) * keep);
        EXPECT_EQ(next[3][3], 1.0f) << "never spread nor damped";
        for (std::uint32_t i = 0; i <= 4; ++i) {
            EXPECT_EQ(next[0][i] + next[4][i] + next[i][0] + next[i][4], 0.0f) << "border " << i;
        }
    }
}

TEST_F(Distortion, WaterDropsReplaceTheHeightWhereTheyLand)
{
    // Two quads across leave one inner vertex: every drop lands on (1, 1).
    DistortionWaterEffect surface = water(&stage, 2, 5.0f, 0.0f);
    surface.step(0);
    // Five drops on the one vertex still leave height 1, not 5.
    EXPECT_EQ(surface.heights[0][1][1], 1.0f);
}

TEST_F(Distortion, WaterSurfaceOfNoDropsIsFlatAndScissoringEndsOff)
{
    DistortionWaterEffect surface = water(&stage, 8, 0.0f, 0.5f);
    surface.prepare(0);
    paintHalves();
    render::Renderer& renderer = render::current();
    // Scissoring is switched on before the render so that the test can see the render switch it
    // off.
    renderer.scissor(0, 0, 64, 48);
    renderer.enable(render::Capability::ScissorTest);
    surface.render(0);
    // With no drops the mesh stays flat and shows the red and blue halves at the window's sides.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 24), Blue);
    EXPECT_FALSE(renderer.isEnabled(render::Capability::ScissorTest));
    EXPECT_FALSE(renderer.isEnabled(render::Capability::Texture2D));
}

TEST_F(Distortion, CountsOutsideTheGridsLimitsNeitherOverflowNorDivideByZero)
{
    struct Case {
        std::int32_t quads;
        std::uint32_t waterQuads;
        std::uint32_t standardQuads;
    };
    // Water limits 100 quads to 64 while standard distortion keeps 100; counts of 0 and below
    // become 0 for both.
    const Case cases[] = {{100, 64, 100}, {1, 1, 1}, {0, 0, 0}, {-3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quads " << c.quads);
        DistortionWaterEffect surface = water(&stage, c.quads, 3.0f, 0.5f);
        EXPECT_EQ(surface.numQuadsX, c.waterQuads);
        // A second render at a later time also runs the path taken after the interval moves on.
        surface.render(0);
        surface.render(150);
        DistortionStandardEffect distortion = standardDistortion(&stage, c.quads, c.quads);
        EXPECT_EQ(distortion.numQuadsY, c.standardQuads);
        distortion.render(0);
        DistortionPixelizeEffect pixelize({&stage, "pixels", 0, 100, 2}, 16, 16, c.quads, c.quads);
        // Only that these calls return is checked; pixelize's counts are not read back.
        pixelize.render(0);
    }
}

} // namespace
