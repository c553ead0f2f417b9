/*
 * Tests FireEffect against ExpectedFire, a separate model of the heat grid that uses its own copy
 * of the generator, so that both the effect's displayHeat values and its drawn pixels can be
 * checked cell by cell. ExpectedFire draws random numbers in a fixed order: one seed row at
 * construction, then one fresh row per step, and it stays in step with the effect only if steps
 * happen at the same renders. The fixture makes a 160 by 120 frame, two pixels per cell, and
 * renders over black. Other tests fix selected palette entries, how heat maps to an index, when
 * steps run and what GL state drawing leaves.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "effects/EffectFixture.h"
#include "effects/scene/FireEffect.h"
#include "scene/DemoRandom.h"

namespace {

// Grid size in cells; row 0 is the row fed with fresh heat.
constexpr int columns = 80;
constexpr int rows = 60;

// The flame as the player should run it, step by step, from its own copy of the generator.
class ExpectedFire {
public:
    ExpectedFire()
    {
        for (int x = 0; x < columns; ++x) {
            // next() % 50 is 0..49, so the seed row holds heat 205..254 and every other cell
            // starts at 0.
            current[at(x, 0)] = random.next() % 50 + 205;
        }
    }

    // The risen grid is built from current before any averaging. Each cell takes the value of the
    // cell one row below it minus 4, which can go below 0, and row 0 gets fresh heat 170..219. The
    // averaging then works in place on current, so cells read neighbours at x - 1 and y - 1 that
    // have already been averaged; the x-outer, y-inner order matters. Border columns and the first
    // and last rows are not averaged. For example, neighbours 200, 204, 196 and 208 sum to 808,
    // and 808 * 0.25 = 202.
    void step()
    {
        std::vector<int> risen(columns * rows, 0);
        for (int x = 0; x < columns; ++x) {
            for (int y = 1; y < rows; ++y) {
                risen[at(x, y)] = current[at(x, y - 1)] - 4;
            }
        }
        for (int x = 0; x < columns; ++x) {
            risen[at(x, 0)] = random.next() % 50 + 170;
        }
        for (int x = 1; x < columns - 1; ++x) {
            for (int y = 1; y < rows - 1; ++y) {
                const double sum = current[at(x, y - 1)] + current[at(x, y + 1)] + current[at(x + 1, y)] +
                                   current[at(x - 1, y)];
                current[at(x, y)] = static_cast<int>(std::trunc(sum * 0.25));
            }
        }
        // What is shown is the averaged grid, while the next step starts from the shifted values
        // that were not averaged.
        display = current;
        current = risen;
    }

    int shown(int x, int y) const { return display[at(x, y)]; }

private:
    // Cells are stored row by row.
    static int at(int x, int y) { return y * columns + x; }

    ExpectedRandom random;
    // Before any step, display is all zeros, which maps to palette index 254.
    std::vector<int> current = std::vector<int>(columns * rows, 0);
    std::vector<int> display = std::vector<int>(columns * rows, 0);
};

// Two pixels per cell each way.
class FireTest : public EffectTest {
protected:
    // Two pixels per cell in each direction: 160 by 120 pixels.
    FireTest() : EffectTest(2 * columns, 2 * rows) {}

    std::unique_ptr<FireEffect> makeFire(float interval)
    {
        return std::make_unique<FireEffect>(EffectHeader{&demo, "fire", 0, 100000, 0}, Param::constant(interval));
    }

    void renderOverBlack(FireEffect& fire, std::uint32_t time)
    {
        // Clearing to black before each render makes each cell's blend start from black and not
        // from the previous frame.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        fire.render(time);
    }

    // Every cell shows its palette entry, blended over black by the entry's alpha.
    void expectCellsShow(const ExpectedFire& expected)
    {
        const std::vector<std::uint8_t> frame = context.readRgb();
        int wrong = 0;
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y) {
                const Color& entry = FireEffect::palette[FireEffect::paletteIndex(expected.shown(x, y))];
                const Rgb want = scaled({static_cast<int>(std::lround(entry.red * 255)),
                                         static_cast<int>(std::lround(entry.green * 255)),
                                         static_cast<int>(std::lround(entry.blue * 255))},
                                        entry.alpha);
                // A cell is judged by its lower-left pixel (2x, 2y) in a 160-wide RGB frame; for
                // example, cell (1, 1) is at (2 * 160 + 2) * 3 = 966.
                const std::size_t offset = (static_cast<std::size_t>(2 * y) * 2 * columns + 2 * x) * 3;
                const Rgb got{frame[offset], frame[offset + 1], frame[offset + 2]};
                if (!near(got, want)) {
                    ++wrong;
                }
            }
        }
        // Wrong cells are counted instead of asserted one by one, so that a broken frame gives one
        // failure and not thousands.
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
    // Each colour channel times 255 must equal the listed byte exactly, and alpha must be within
    // 1e-6.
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
    // Index is 254 minus the heat, clamped to 0..254: 253 gives 1, 100 gives 154, 1000 gives 0,
    // and -40 gives 254, which covers the negative heat that the rising step can produce.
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
    expectCellsShow(ExpectedFire{});
    // Index 254 is (79, 0, 0) at full alpha, so over black the corners show exactly that colour.
    EXPECT_TRUE(near(pixel(0, 0), {79, 0, 0}));
    EXPECT_TRUE(near(pixel(2 * columns - 1, 2 * rows - 1), {79, 0, 0}));
}

TEST_F(FireTest, EachNewPeriodRunsOneStepOfTheSimulation)
{
    auto fire = makeFire(100.0f);
    ExpectedFire expected;
    // The first render counts as a new period; a later render in the same period does not,
    // and a jump over many periods still runs only one step.
    const struct {
        std::uint32_t time;
        bool steps;
    } renders[] = {{0, true}, {50, false}, {100, true}, {199, false}, {250, true}, {920, true}, {960, false}};
    for (const auto& render : renders) {
        if (render.steps) {
            // The model steps before the render, as the effect is expected to step inside the
            // render that starts a period.
            expected.step();
        }
        renderOverBlack(*fire, render.time);
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y) {
                // ASSERT stops at the first wrong cell, since the grids diverge everywhere once
                // one step differs.
                ASSERT_EQ(fire->displayHeat(x, y), expected.shown(x, y))
                    << "cell " << x << "," << y << " after the render at " << render.time;
            }
        }
    }
    // Only the final frame's pixels are checked, after all the heat comparisons have passed.
    expectCellsShow(expected);
}

TEST_F(FireTest, DrawsInScreenSpaceAndRestoresTheState)
{
    auto fire = makeFire(100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    // The projection is captured before rendering so that any change the effect makes to it and
    // does not undo will show.
    const auto projectionBefore = currentMatrix(GL_PROJECTION_MATRIX);

    renderOverBlack(*fire, 0);

    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const auto modelview = currentMatrix(GL_MODELVIEW_MATRIX);
    // The matrix is stored by column, so elements 12 and 14 are the x and z parts of the (1, 2, 3)
    // translation set above.
    EXPECT_FLOAT_EQ(modelview[12], 1.0f);
    EXPECT_FLOAT_EQ(modelview[14], 3.0f);
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projectionBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
