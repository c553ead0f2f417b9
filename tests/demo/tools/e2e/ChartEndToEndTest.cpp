/*
 * Runs the headless demo player with --chart on a temporary folder that holds only a script, then
 * checks the PNG it writes against the chart layout functions. The script declares three fades,
 * and both the log and the image must show two of them. The test rebuilds the chart content for
 * those two bars. It takes their rows from chartBarRows and their columns from ChartGeometry, then
 * compares pixels inside and just outside each bar with a background sample.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "demo/tools/TimelineChart.h"
#include "support/PngReader.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

// Two fades and a switched-off one over 20 seconds.
constexpr const char* chartScript =
    "settings { title = \"chart\" music = \"data/music/tune.mod\" length = 20000 start = 0 }\n"
    "graphic { name = \"dot\" file = \"data/graphics/dot.png\" }\n"
    "effect ( \"fade_standard\" ) { name = \"early\" begin = 2000 end = 6000 layer = 1\n"
    "  fadeColor = ( 1, 0, 0 ) alpha = 1 }\n"
    "effect ( \"fade_standard\" ) { name = \"late\" begin = 12000 end = 19000 layer = 3\n"
    "  fadeColor = ( 0, 1, 0 ) alpha = 1 }\n"
    "effect ( \"fade_standard\" ) { name = \"off\" begin = 0 end = 20000 layer = 2\n"
    "  fadeColor = ( 0, 0, 1 ) alpha = 1 }.\n";

std::array<int, 3> pixelAt(const RgbImage& image, int x, int y)
{
    // Pixels are packed three bytes each, row after row, so in a 1600-wide image (2, 1) starts at
    // byte (1 * 1600 + 2) * 3 = 4806.
    const auto at = static_cast<std::size_t>((y * image.width + x) * 3);
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(ChartEndToEnd, DrawsBarsAtTheirColumnsWithoutAWindowOrTheData)
{
    TempDirectory folder;
    // Only the script: the chart loads nothing it names.
    writeFileText(folder / "script.txt", chartScript);
    const ProgramResult result = runProgram(headlessDemoplayer({"--chart", "timeline.png", folder.path().string()}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Chart of 2 effects"), std::string::npos) << result.err;

    const RgbImage chart = readPngFile(std::filesystem::current_path() / "timeline.png");
    // The file is removed before any assertion, so a failed check still leaves no timeline.png in
    // the working directory.
    std::filesystem::remove(std::filesystem::current_path() / "timeline.png");
    ASSERT_EQ(chart.width, 1600);
    ChartContent content;
    content.length = 20000;
    content.bars = {{"early", "fade_standard", 2000, 6000, 1}, {"late", "fade_standard", 12000, 19000, 3}};
    const std::vector<int> rows = chartBarRows(content);
    const ChartGeometry geometry{1600, 20000};
    const std::array<int, 3> background = pixelAt(chart, 2, chart.height - 2);
    for (std::size_t i = 0; i < content.bars.size(); ++i) {
        const ChartBar& bar = content.bars[i];
        const int y = rows[i] + 4;
        const int first = geometry.column(bar.begin);
        // The bar's last drawn column is one before the column of its end time.
        const int last = geometry.column(bar.end) - 1;
        EXPECT_NE(pixelAt(chart, first, y), background) << bar.name;
        EXPECT_NE(pixelAt(chart, last, y), background) << bar.name;
        // Two columns past either end must match the background, so a bar may not spill beyond its
        // time span.
        EXPECT_EQ(pixelAt(chart, first - 2, y), background) << bar.name;
        EXPECT_EQ(pixelAt(chart, last + 2, y), background) << bar.name;
    }
    // Exactly two bars and two layer headings: the switched-off declaration is left out.
    EXPECT_EQ(chart.height, rows.back() - 6 + 13 + 8);
}

} // namespace
