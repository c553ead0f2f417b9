/*
 * Simulates a flame on an integer heat grid held in two buffers, current and display, and draws
 * display as coloured cells. Each render asks intervalPhase, using the script's interval, whether
 * to step, and draws the grid on every frame either way. A step writes the risen, cooled grid into
 * the display buffer, puts fresh fuel on its bottom row, smooths current in place and then swaps
 * the two pointers. Heat becomes a palette index by 254 − heat, clamped, so hotter cells take
 * earlier entries.
 */
#include "effects/scene/FireEffect.h"

#include <memory>
#include <utility>

#include "effects/Random.h"
#include "effects/ScreenSpace.h"
#include "effects/Stage.h"
#include "effects/scene/BlendedOverlay.h"
#include "render/Renderer.h"

namespace {

// The only script value: the Param that render passes to intervalPhase to decide when to step.
constexpr KeySpec keys[] = {
    {"interval", ValueKind::Param},
};

// Entries 0 to 254 as bytes, hottest first; entry 255 is never drawn.
constexpr std::uint8_t paletteBytes[255][3] = {
    {251, 255, 240}, {251, 255, 240}, {251, 255, 240}, {252, 255, 240},
    {252, 255, 240}, {252, 255, 240}, {252, 255, 240}, {252, 255, 239},
    {253, 255, 239}, {252, 254, 238}, {252, 254, 237}, {252, 254, 236},
    {252, 254, 235}, {252, 254, 234}, {252, 254, 234}, {252, 254, 232},
    {252, 254, 230}, {252, 254, 228}, {251, 254, 227}, {251, 254, 226},
    {250, 254, 225}, {250, 254, 222}, {250, 254, 220}, {250, 254, 218},
    {250, 254, 215}, {250, 254, 213}, {250, 254, 210}, {250, 254, 208},
    {248, 254, 205}, {248, 254, 202}, {248, 254, 199}, {248, 254, 196},
    {248, 254, 193}, {248, 254, 190}, {248, 254, 186}, {248, 254, 183},
    {247, 254, 179}, {247, 254, 175}, {247, 253, 171}, {247, 253, 168},
    {246, 253, 164}, {246, 253, 160}, {246, 252, 156}, {246, 252, 151},
    {245, 252, 147}, {245, 252, 142}, {245, 251, 138}, {245, 251, 134},
    {244, 251, 130}, {244, 251, 126}, {244, 251, 120}, {244, 251, 116},
    {243, 251, 112}, {243, 251, 108}, {243, 250, 103}, {241, 249, 99},
    {241, 248, 96}, {241, 248, 90}, {240, 248, 88}, {240, 247, 83},
    {240, 247, 80}, {240, 247, 76}, {240, 246, 72}, {241, 245, 69},
    {240, 245, 66}, {240, 245, 63}, {240, 244, 59}, {241, 244, 57},
    {241, 244, 54}, {240, 244, 51}, {240, 243, 49}, {239, 242, 46},
    {238, 240, 44}, {237, 239, 42}, {237, 237, 39}, {236, 237, 37},
    {236, 237, 35}, {236, 236, 34}, {236, 236, 32}, {236, 235, 31},
    {236, 233, 29}, {235, 232, 28}, {236, 231, 27}, {236, 229, 26},
    {236, 228, 24}, {235, 228, 24}, {235, 226, 23}, {235, 224, 23},
    {234, 222, 22}, {233, 221, 20}, {232, 220, 20}, {232, 218, 20},
    {232, 216, 19}, {232, 215, 19}, {231, 214, 19}, {230, 212, 18},
    {230, 210, 17}, {229, 208, 17}, {228, 207, 16}, {227, 205, 16},
    {226, 203, 16}, {226, 201, 16}, {225, 198, 16}, {225, 197, 16},
    {225, 195, 16}, {224, 193, 15}, {223, 190, 15}, {223, 188, 15},
    {222, 187, 15}, {221, 184, 15}, {220, 182, 15}, {219, 180, 15},
    {219, 178, 15}, {217, 176, 15}, {217, 174, 15}, {216, 172, 16},
    {215, 171, 16}, {215, 168, 16}, {214, 167, 16}, {214, 165, 16},
    {213, 163, 17}, {213, 161, 16}, {213, 159, 17}, {211, 157, 17},
    {210, 155, 17}, {209, 153, 17}, {209, 151, 17}, {208, 150, 17},
    {208, 148, 18}, {207, 147, 18}, {206, 145, 18}, {205, 144, 18},
    {205, 142, 18}, {205, 140, 18}, {204, 139, 18}, {204, 138, 19},
    {204, 136, 19}, {204, 135, 19}, {202, 133, 19}, {202, 132, 19},
    {202, 131, 19}, {201, 130, 19}, {201, 128, 19}, {201, 128, 18},
    {201, 127, 18}, {200, 125, 19}, {200, 124, 19}, {199, 124, 19},
    {199, 122, 19}, {199, 121, 19}, {198, 120, 19}, {198, 120, 19},
    {198, 119, 19}, {198, 118, 19}, {198, 117, 19}, {198, 115, 19},
    {198, 115, 18}, {197, 114, 18}, {197, 113, 19}, {197, 112, 19},
    {197, 111, 19}, {197, 110, 18}, {197, 110, 19}, {196, 109, 19},
    {196, 108, 19}, {196, 107, 18}, {196, 106, 18}, {196, 105, 18},
    {196, 104, 18}, {196, 103, 18}, {196, 102, 18}, {196, 101, 18},
    {196, 100, 18}, {196, 99, 17}, {195, 98, 17}, {195, 97, 17},
    {195, 96, 18}, {195, 94, 17}, {194, 93, 17}, {194, 92, 17},
    {194, 90, 17}, {194, 89, 17}, {193, 87, 17}, {192, 85, 17},
    {192, 83, 17}, {192, 82, 17}, {191, 80, 17}, {191, 78, 17},
    {190, 77, 17}, {190, 76, 17}, {189, 74, 17}, {188, 72, 16},
    {188, 71, 16}, {187, 69, 16}, {186, 67, 16}, {185, 66, 16},
    {184, 64, 16}, {181, 62, 16}, {180, 60, 16}, {179, 58, 16},
    {179, 56, 16}, {178, 55, 16}, {174, 54, 16}, {173, 53, 16},
    {171, 51, 15}, {170, 49, 15}, {168, 48, 14}, {167, 46, 14},
    {164, 44, 12}, {162, 42, 12}, {160, 40, 11}, {158, 37, 11},
    {156, 37, 10}, {154, 34, 10}, {152, 33, 10}, {149, 32, 10},
    {147, 30, 9}, {145, 28, 9}, {142, 27, 9}, {138, 26, 9},
    {135, 25, 8}, {134, 24, 8}, {132, 24, 8}, {131, 22, 7},
    {128, 20, 7}, {124, 17, 7}, {123, 17, 6}, {120, 16, 6},
    {118, 15, 5}, {116, 14, 5}, {114, 14, 4}, {112, 12, 4},
    {109, 11, 4}, {106, 9, 4}, {104, 8, 3}, {102, 8, 3},
    {101, 7, 3}, {99, 7, 3}, {97, 6, 3}, {96, 5, 3},
    {94, 5, 3}, {92, 4, 3}, {91, 4, 2}, {89, 4, 2},
    {88, 4, 1}, {87, 3, 1}, {85, 3, 1}, {84, 2, 0},
    {83, 1, 0}, {82, 1, 0}, {81, 1, 0}, {80, 1, 0},
    {80, 1, 0}, {79, 0, 0}, {79, 0, 0},
};

// Opaque except near the cold end, which fades out; the coldest entry is opaque again.
float paletteAlpha(std::size_t entry)
{
    // Entry 254 is where paletteIndex sends every heat of 0 or below.
    if (entry < 235 || entry == 254) {
        return 1.0f;
    }
    // Entry 235 gives 0.95, and each later entry 0.05 less, down to 0.05 at entry 253.
    return 0.95f - 0.05f * static_cast<float>(entry - 235);
}

std::array<Color, 256> makePalette()
{
    std::array<Color, 256> palette{};
    // Stops at 254 because the byte table has 255 rows; entry 255 keeps the value it was
    // initialised with.
    for (std::size_t entry = 0; entry < 255; ++entry) {
        // Bytes are scaled to 0..1: 255 gives 1.0, and 128 gives about 0.502.
        palette[entry] = Color(paletteBytes[entry][0] / 255.0f, paletteBytes[entry][1] / 255.0f,
                               paletteBytes[entry][2] / 255.0f, paletteAlpha(entry));
    }
    return palette;
}

// Gives least to least + 49 when demoRandom returns a non-negative value: 205..254 for the seed
// row, 170..219 for each step's fuel.
std::int32_t fuel(std::int32_t least) { return demoRandom() % 50 + least; }

} // namespace

constinit const EffectDescriptor FireEffect::descriptor{
    .type = {.keyword = "fire", .keys = keys},
    // Its flames grow from earlier renders, seeded at random when made.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<FireEffect>(std::move(header), values.param("interval"));
    },
};

// Built once at static initialisation and shared by every instance.
const std::array<Color, 256> FireEffect::palette = makePalette();

// The cell sizes are truncated to whole pixels before the conversion: a 1024 x 768 window gives 12
// x 12 cells, covering 960 x 720 pixels.
FireEffect::FireEffect(EffectHeader header, Param interval)
    : Effect(std::move(header)),
      cellWidth(static_cast<float>(stage->windowSize().width / static_cast<std::int32_t>(gridWidth))),
      cellHeight(static_cast<float>(stage->windowSize().height / static_cast<std::int32_t>(gridHeight))),
      interval(std::move(interval))
{
    // Only row 0 of current is seeded; bufferA{} leaves every other cell at 0.
    for (std::uint32_t x = 0; x < width; ++x) {
        current[x] = fuel(205);
    }
}

void FireEffect::render(std::uint32_t time)
{
    // Stepping depends on the interval, while drawing below happens on every frame.
    if (intervalPhase.update(time, interval.valueAt(time))) {
        step();
    }
    drawGrid();
    intervalPhase.store();
}

void FireEffect::step()
{
    // Reusing the display buffer is safe because the two loops below overwrite every one of its
    // cells.
    std::int32_t* const next = display;
    for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t y = 1; y < height; ++y) {
            // Each cell takes the heat of the cell below it minus 4: 200 at row 3 becomes 196 at
            // row 4. The top row of current is dropped, and heat may go negative, which
            // paletteIndex clamps.
            next[y * width + x] = current[(y - 1) * width + x] - 4;
        }
    }
    for (std::uint32_t x = 0; x < width; ++x) {
        // The new fuel is cooler than the constructor's seed, so the flame settles lower after the
        // first steps.
        next[x] = fuel(170);
    }
    // In place on purpose: each cell already sees its smoothed neighbours below and to the left.
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
        // The border rows and columns stay unsmoothed, which also keeps cell[-width] and
        // cell[width] inside the buffer.
        for (std::uint32_t y = 1; y + 1 < height; ++y) {
            std::int32_t* cell = current + y * width + x;
            // Averages the four neighbours without the cell itself: below 100, above 80, right 60
            // and left 40 give 70.
            const std::int32_t sum = cell[-static_cast<std::ptrdiff_t>(width)] + cell[width] + cell[1] + cell[-1];
            *cell = sum / 4; // truncates toward zero, as a quarter of the sum would
        }
    }
    // Display now holds the smoothed grid, and current holds the risen one, which the next step
    // smooths before it is shown, so each rise appears one step later.
    display = current;
    current = next;
}

// Reads display, never current, so drawing shows the grid that the last step smoothed.
std::int32_t FireEffect::displayHeat(std::uint32_t x, std::uint32_t y) const { return display[y * width + x]; }

std::uint32_t FireEffect::paletteIndex(std::int32_t heat)
{
    // Heat 300 gives 0, heat 100 gives 154, and heat −7 gives 254.
    if (heat >= 254) {
        return 0;
    }
    if (heat <= 0) {
        return 254;
    }
    return static_cast<std::uint32_t>(254 - heat);
}

void FireEffect::drawGrid() const
{
    // Re-read on every frame for the screen-space setup, whereas cellWidth and cellHeight were
    // fixed at construction.
    const WindowSize window = stage->windowSize();
    render::Renderer& renderer = render::current();
    openScreenSpace(window.width, window.height);
    // The blend state goes on inside the screen space and comes off before closeScreenSpace, in
    // reverse order.
    beginBlendedOverlay(renderer);
    for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t y = 0; y < height; ++y) {
            const Color& color = palette[paletteIndex(displayHeat(x, y))];
            renderer.color(color.red, color.green, color.blue, color.alpha);
            // With 12-pixel cells, column 3 spans 36 to 48.
            const float left = static_cast<float>(x) * cellWidth;
            const float bottom = static_cast<float>(y) * cellHeight;
            // One quad per cell: 4800 quads on every frame.
            drawPlainQuad({left, bottom, left + cellWidth, bottom + cellHeight});
        }
    }
    endBlendedOverlay(renderer);
    closeScreenSpace();
}
