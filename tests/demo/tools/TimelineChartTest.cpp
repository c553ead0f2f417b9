#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "demo/tools/TimelineChart.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb pixelAt(const RgbImage& image, int x, int y)
{
    const auto at = static_cast<std::size_t>((y * image.width + x) * 3);
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// A 10-second demo on a 1008-pixel chart: the plot spans columns 8 to 999, 99.1 pixels a second.
ChartContent smallProduction()
{
    ChartContent content;
    content.length = 10000;
    content.textures = 3;
    content.models = 1;
    content.bars = {
        {"clear", "framebuffer_clear", 0, 10000, 0},
        {"logo", "bitmap_standard", 2000, 6000, 2},
        {"late", "fade_standard", 7500, 9000, 2},
        {"glow", "blur_standard", 1000, 1500, 1},
    };
    return content;
}

TEST(TimelineChartTest, BarsCoverTheirColumnsInRowsByLayer)
{
    const ChartContent content = smallProduction();
    const RgbImage chart = drawTimelineChart(content, 1008);
    ASSERT_EQ(chart.width, 1008);
    const std::vector<int> rows = chartBarRows(content);
    // Drawing order with a heading before each layer: clear (0), glow (1), logo and late (2).
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_LT(rows[0], rows[3]);
    EXPECT_LT(rows[3], rows[1]);
    EXPECT_EQ(rows[2] - rows[1], 13);
    EXPECT_EQ(rows[3] - rows[0], 26) << "a heading row sits between layers";
    EXPECT_GE(chart.height, rows[2] + 6);

    const Rgb empty = pixelAt(chart, 4, rows[1]);
    const struct {
        std::size_t bar;
        int first;
        int last;
    } spans[] = {
        {1, 8 + 2000 * 991 / 10000, 8 + 6000 * 991 / 10000 - 1},
        {2, 8 + 7500 * 991 / 10000, 8 + 9000 * 991 / 10000 - 1},
        {3, 8 + 1000 * 991 / 10000, 8 + 1500 * 991 / 10000 - 1},
    };
    for (const auto& span : spans) {
        // One row below the centre line: under the label's baseline, inside the bar.
        const int y = rows[span.bar] + 4;
        EXPECT_NE(pixelAt(chart, span.first, y), empty) << content.bars[span.bar].name << " begins";
        EXPECT_NE(pixelAt(chart, span.last, y), empty) << content.bars[span.bar].name << " ends";
        EXPECT_EQ(pixelAt(chart, span.first, y), pixelAt(chart, span.last, y));
        EXPECT_NE(pixelAt(chart, span.first - 1, y), pixelAt(chart, span.first, y)) << content.bars[span.bar].name;
        EXPECT_NE(pixelAt(chart, span.last + 1, y), pixelAt(chart, span.last, y)) << content.bars[span.bar].name;
    }
}

TEST(TimelineChartTest, LongLabelsAreCutAtTheEdgeAndTheChartStaysItsWidth)
{
    ChartContent content = smallProduction();
    content.bars.push_back({std::string(400, 'x'), "sequence", 9900, 10000, 3});
    const RgbImage chart = drawTimelineChart(content, 1008);
    EXPECT_EQ(chart.width, 1008);
    EXPECT_EQ(chart.pixels.size(), static_cast<std::size_t>(chart.width * chart.height) * 3);
    const int row = chartBarRows(content).back();
    for (int x = 1008 - 8; x < 1008; ++x) {
        for (int y = row - 6; y <= row + 6; ++y) {
            ASSERT_EQ(pixelAt(chart, x, y), pixelAt(chart, 1007, 0)) << "text in the margin at " << x << ", " << y;
        }
    }
}

} // namespace

namespace {

// Below the last bar, where only the background and the vertical lines are.
int emptyRow(const RgbImage& chart)
{
    return chart.height - 3;
}

TEST(TimelineChartTest, ATempoDrawsALineOnEveryBeatAndAStrongerOneOnEveryBar)
{
    ChartContent plain = smallProduction();
    ChartContent beats = plain;
    beats.tempo = MusicalTime{120.0, 8};
    const RgbImage without = drawTimelineChart(plain, 1008);
    const RgbImage with = drawTimelineChart(beats, 1008);
    const ChartGeometry geometry{1008, 10000};
    const int y = emptyRow(with);
    const Rgb background = pixelAt(without, geometry.column(750), y);
    // 120 bpm: a beat every 500 ms, a bar every 2000 ms; the minute line at 0 stays on top.
    const Rgb beat = pixelAt(with, geometry.column(500), y);
    const Rgb bar = pixelAt(with, geometry.column(2000), y);
    EXPECT_NE(beat, background);
    EXPECT_NE(bar, background);
    EXPECT_NE(bar, beat);
    EXPECT_EQ(pixelAt(with, geometry.column(1500), y), beat);
    EXPECT_EQ(pixelAt(with, geometry.column(6000), y), bar);
    EXPECT_EQ(pixelAt(with, geometry.column(750), y), background) << "between beats";
    EXPECT_EQ(pixelAt(without, geometry.column(500), y), background) << "no tempo, no lines";
    EXPECT_EQ(pixelAt(with, geometry.column(0), y), pixelAt(without, geometry.column(0), y));

    // Beats closer than a few pixels would fill the plot: then bars only.
    beats.tempo.bpm = 5000.0; // a beat every 12 ms, about a pixel apart; a bar every 48 ms
    const RgbImage dense = drawTimelineChart(beats, 1008);
    EXPECT_EQ(pixelAt(dense, geometry.column(12), y), background);
    EXPECT_NE(pixelAt(dense, geometry.column(48), y), background);
}

} // namespace
