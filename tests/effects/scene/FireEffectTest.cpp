/*
 * Tests FireEffect's 80 by 60 heat grid, its palette and paletteIndex, with a fixture frame of 160
 * by 120 pixels, two per cell each way. sumsOf reduces the grid to a total and a place-weighted
 * sum, so a whole simulation step can be compared with recorded numbers. expectCellsShowTheirHeat
 * reads the frame once and checks each cell's top-left pixel against its heat's palette colour
 * scaled by alpha, as seen over black. renderOverBlack clears first, so that holds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "effects/EffectFixture.h"
#include "effects/scene/FireEffect.h"
#include "effects/scene/RendererProbes.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::renderer;
using render::Capability;

constexpr int columns = 80;
constexpr int rows = 60;

// The whole grid in two numbers: its sum, and its sum with each cell weighed by its place.
struct GridSums {
    std::int64_t total = 0;
    std::int64_t weighted = 0;
};

GridSums sumsOf(const FireEffect& fire)
{
    GridSums sums;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const std::int64_t heat = fire.displayHeat(x, y);
            sums.total += heat;
            // The weight 1 + x + columns * y differs for every cell; (1, 0) weighs 2 and (0, 1)
            // weighs 81. Heat that moves between cells therefore changes this sum even when the
            // total stays the same.
            sums.weighted += heat * (1 + x + columns * y);
        }
    }
    return sums;
}

// Two pixels per cell each way.
class FireTest : public EffectTest {
protected:
    FireTest() : EffectTest(2 * columns, 2 * rows) {}

    std::unique_ptr<FireEffect> makeFire(float interval)
    {
        // The interval is a constant parameter, and the header's span of 0 to 100000 covers every
        // render time used here.
        return std::make_unique<FireEffect>(EffectHeader{&stage, "fire", 0, 100000, 0}, Param::constant(interval));
    }

    void renderOverBlack(FireEffect& fire, std::uint32_t time)
    {
        // Clearing to black first means blended cells are compared against black, not against the
        // previous frame.
        renderer_probes::clearFrame(render::ClearColor);
        fire.render(time);
    }

    // Every cell shows the palette entry of its heat, blended over black by the entry's alpha.
    void expectCellsShowTheirHeat(const FireEffect& fire)
    {
        const std::vector<std::uint8_t> frame = context.readRgb();
        int wrong = 0;
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y) {
                const Color& entry = FireEffect::palette[FireEffect::paletteIndex(fire.displayHeat(x, y))];
                const Rgb want = scaled({static_cast<int>(std::lround(entry.red * 255)),
                                         static_cast<int>(std::lround(entry.green * 255)),
                                         static_cast<int>(std::lround(entry.blue * 255))},
                                        entry.alpha);
                // Bytes of pixel (2x, 2y) in rows of 2 * columns pixels, 3 bytes each. Cell (1, 1)
                // gives (2 * 160 + 2) * 3 = 966.
                const std::size_t offset = (static_cast<std::size_t>(2 * y) * 2 * columns + 2 * x) * 3;
                const Rgb got{frame[offset], frame[offset + 1], frame[offset + 2]};
                if (!near(got, want)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "cells whose colour is not their palette entry";
    }
};

TEST_F(FireTest, PaletteHoldsTheRampFromWhiteToOpaqueDarkRed)
{
    struct Entry {
        std::size_t index;
        Rgb bytes;
        float alpha;
    };
    const Entry entries[] = {
        {0, {251, 255, 240}, 1.0f},   {8, {253, 255, 239}, 1.0f}, {63, {241, 245, 69}, 1.0f},
        {143, {201, 128, 18}, 1.0f},  {234, {104, 8, 3}, 1.0f},   {235, {102, 8, 3}, 0.95f},
        {244, {88, 4, 1}, 0.5f},      {253, {79, 0, 0}, 0.05f},   {254, {79, 0, 0}, 1.0f},
        {255, {255, 255, 255}, 1.0f},
    };
    for (const Entry& entry : entries) {
        const Color& colour = FireEffect::palette[entry.index];
        EXPECT_FLOAT_EQ(colour.red * 255.0f, static_cast<float>(entry.bytes[0])) << entry.index;
        EXPECT_FLOAT_EQ(colour.green * 255.0f, static_cast<float>(entry.bytes[1])) << entry.index;
        EXPECT_FLOAT_EQ(colour.blue * 255.0f, static_cast<float>(entry.bytes[2])) << entry.index;
        EXPECT_NEAR(colour.alpha, entry.alpha, 1e-6) << entry.index;
    }
}

TEST(FirePaletteIndex, ClampsHeatToTheRamp)
{
    // Each pair is heat then index, following 254 - heat clamped to 0 to 254. Heat 100 gives 154,
    // 1000 gives 0 and -40 gives 254.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {1000, 0}, {254, 0}, {253, 1}, {100, 154}, {1, 253}, {0, 254}, {-40, 254},
    };
    for (const auto& [heat, index] : cases) {
        EXPECT_EQ(FireEffect::paletteIndex(heat), index) << "heat " << heat;
    }
}

TEST_F(FireTest, BeforeAnyStepEveryCellShowsTheColdestEntry)
{
    // An interval below 1 ms has no phase, so no step runs; the grid is still drawn.
    auto fire = makeFire(0.5f);
    renderOverBlack(*fire, 0);
    const GridSums sums = sumsOf(*fire);
    EXPECT_EQ(sums.total, 0);
    EXPECT_EQ(sums.weighted, 0);
    expectCellsShowTheirHeat(*fire);
    // Heat 0 maps to index 254, the opaque (79, 0, 0), so the corner pixels show it exactly over
    // black.
    EXPECT_TRUE(near(pixel(0, 0), {79, 0, 0}));
    EXPECT_TRUE(near(pixel(2 * columns - 1, 2 * rows - 1), {79, 0, 0}));
}

TEST_F(FireTest, EachNewPeriodRunsOneStepOfTheSimulation)
{
    auto fire = makeFire(100.0f);
    // Recorded from the player, from a fresh generator. The first render counts as a new
    // period; a later render in the same period keeps the grid, and a jump over many periods
    // still runs only one step.
    const struct {
        std::uint32_t time;
        GridSums sums;
        // Cells (0, 0), (79, 0), (40, 1), (0, 1) and (40, 3).
        std::array<std::int32_t, 5> cells;
    } renders[] = {
        {0, {27058, 2076761}, {246, 253, 72, 0, 8}},
        {50, {27058, 2076761}, {246, 253, 72, 0, 8}},
        {100, {17687, -32038841}, {199, 175, 136, 242, 11}},
        {199, {17687, -32038841}, {199, 175, 136, 242, 11}},
        {250, {16251, -74627745}, {180, 212, 197, 195, 39}},
        {920, {13271, -116079784}, {208, 199, 185, 176, 129}},
        {960, {13271, -116079784}, {208, 199, 185, 176, 129}},
    };
    for (const auto& render : renders) {
        SCOPED_TRACE(testing::Message() << "after the render at " << render.time);
        renderOverBlack(*fire, render.time);
        const GridSums sums = sumsOf(*fire);
        EXPECT_EQ(sums.total, render.sums.total);
        EXPECT_EQ(sums.weighted, render.sums.weighted);
        const std::array<std::int32_t, 5> cells = {fire->displayHeat(0, 0), fire->displayHeat(79, 0),
                                                   fire->displayHeat(40, 1), fire->displayHeat(0, 1),
                                                   fire->displayHeat(40, 3)};
        EXPECT_EQ(cells, render.cells);
    }
    expectCellsShowTheirHeat(*fire);
}

TEST_F(FireTest, DrawsInScreenSpaceAndRestoresTheState)
{
    auto fire = makeFire(100.0f);
    renderer().matrixMode(render::MatrixMode::ModelView);
    renderer().loadIdentity();
    renderer().translate(1.0f, 2.0f, 3.0f);
    const render::Matrix projectionBefore = renderer().projection();

    renderOverBlack(*fire, 0);

    EXPECT_FALSE(enabled(Capability::Texture2D));
    EXPECT_FALSE(enabled(Capability::Blend));
    // Depth test was on before the render and must be on again.
    EXPECT_TRUE(enabled(Capability::DepthTest));
    EXPECT_TRUE(renderer_probes::matrixCallsActOnModelView());
    const render::Matrix& modelview = renderer().modelView();
    // The translation (1, 2, 3) set before the render must still be in the model-view matrix, at
    // [3][0] and [3][2].
    EXPECT_FLOAT_EQ(modelview[3][0], 1.0f);
    EXPECT_FLOAT_EQ(modelview[3][2], 3.0f);
    EXPECT_TRUE(renderer().projection() == projectionBefore);
}

} // namespace
