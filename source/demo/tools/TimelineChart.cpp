/*
 * Draws the timeline chart into an RgbImage with RgbCanvas. layOutRows gives each layer a heading
 * row followed by its bars' rows, and the image height follows from the row count. The background,
 * beat lines, axis, counts, headings and bars are then painted in that order, so later strokes lie
 * over earlier ones. ChartGeometry::column maps demo milliseconds onto the plot and is shared by
 * every drawing step; chartBarRows repeats the same layout to give each bar's centre line.
 */
#include "demo/tools/TimelineChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string_view>

#include "demo/tools/RgbCanvas.h"
#include "effects/BitmapFont.h"

namespace {

using Rgb = RgbCanvas::Rgb;
using Canvas = RgbCanvas;

constexpr Rgb background{22, 24, 30};
constexpr Rgb secondMark{70, 74, 86};
constexpr Rgb minuteLine{58, 62, 76};
constexpr Rgb axisText{200, 204, 214};
constexpr Rgb beatLine{32, 35, 44};
constexpr Rgb barLine{44, 48, 61};
constexpr Rgb headingText{150, 190, 255};
constexpr Rgb labelOnBar{16, 16, 20};
constexpr Rgb labelBeside{225, 228, 236};
// One colour per layer, in turn.
constexpr std::array<Rgb, 6> layerColours{{
    {230, 160, 70}, {110, 190, 120}, {100, 160, 235}, {215, 110, 170}, {200, 200, 90}, {120, 205, 210},
}};

// Seconds between labelled marks: the first step that leaves room for a label.
constexpr std::array<int, 9> labelSteps{1, 2, 5, 10, 15, 30, 60, 120, 300};
constexpr int labelRoom = 44;

std::string clockText(int seconds)
{
    // Minutes and zero-padded seconds: 75 gives "1:15", 65 gives "1:05".
    const int rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// Bars in drawing order: by layer, and by name within a layer.
std::vector<std::size_t> drawingOrder(const ChartContent& content)
{
    std::vector<std::size_t> order(content.bars.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps the name order of content.bars within each layer.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return content.bars[a].layer < content.bars[b].layer; });
    return order;
}

// Row index of each bar (in content order) and of each layer heading, counted from the first row.
struct Rows {
    std::vector<int> ofBar;
    std::vector<std::pair<int, std::int32_t>> headings;
    int count = 0;
};

Rows layOutRows(const ChartContent& content)
{
    Rows rows;
    rows.ofBar.resize(content.bars.size());
    bool first = true;
    std::int32_t layer = 0;
    for (const std::size_t index : drawingOrder(content)) {
        const ChartBar& bar = content.bars[index];
        // A heading row is taken whenever the layer changes in drawing order, including at the
        // first bar. The count advances for headings and bars alike.
        if (first || bar.layer != layer) {
            layer = bar.layer;
            first = false;
            rows.headings.emplace_back(rows.count++, layer);
        }
        rows.ofBar[index] = rows.count++;
    }
    return rows;
}

int rowTop(int row)
{
    // Rows start below the axis band and a margin: row 2 has its top at 40 + 8 + 26 = 74.
    return ChartGeometry::axisHeight + ChartGeometry::margin + row * ChartGeometry::rowHeight;
}

// Beats closer than this many pixels would fill the plot: only bars are drawn then, and
// nothing when bars come as close.
constexpr int fewestPixelsBetweenLines = 4;

void drawBeatLines(Canvas& canvas, const ChartGeometry& geometry, const MusicalTime& tempo, int height)
{
    if (!tempo.hasTempo() || geometry.length <= 0) {
        return;
    }
    const double perBeat = tempo.millisecondsPerBeat();
    // The plot width is the one column uses: with 500 ms a beat over 60000 ms on 1600 pixels, a
    // beat spans 500*1583/60000, about 13.2 pixels, so every beat is drawn.
    const double pixelsPerBeat = perBeat * (geometry.width - 2 * ChartGeometry::margin - 1) / geometry.length;
    const bool beatsShown = pixelsPerBeat >= fewestPixelsBetweenLines;
    // When beats fall closer than 4 pixels but bars do not, only every BeatsPerBar-th line is
    // drawn; when bars are also that close, no lines are drawn.
    if (!beatsShown && pixelsPerBeat * MusicalTime::BeatsPerBar < fewestPixelsBetweenLines) {
        return;
    }
    const int top = ChartGeometry::axisHeight - 4;
    // The loop includes a beat that lands exactly on the length.
    for (std::int64_t beat = 0; beat * perBeat <= geometry.length; ++beat) {
        const bool bar = beat % MusicalTime::BeatsPerBar == 0;
        if (bar || beatsShown) {
            const int x = geometry.column(static_cast<std::int64_t>(std::llround(beat * perBeat)));
            canvas.fill(x, top, x + 1, height, bar ? barLine : beatLine);
        }
    }
}

void drawAxis(Canvas& canvas, const ChartGeometry& geometry, int height)
{
    const int seconds = std::max(geometry.length, 0) / 1000;
    const int perSecond = geometry.column(1000) - geometry.column(0);
    // With width 1600 and length 60000, a second spans 26 pixels; 1*26 falls short of labelRoom,
    // and 2*26 = 52 does not, so labels come every 2 seconds.
    const auto step = std::find_if(labelSteps.begin(), labelSteps.end(),
                                   [&](int candidate) { return candidate * perSecond >= labelRoom; });
    // When even 300-second steps are too narrow, labels fall every 600 seconds.
    const int labelEvery = step == labelSteps.end() ? labelSteps.back() * 2 : *step;
    const int base = ChartGeometry::axisHeight - 4;
    canvas.fill(geometry.column(0), base, geometry.column(geometry.length) + 1, base + 1, secondMark);
    for (int second = 0; second <= seconds; ++second) {
        const int x = geometry.column(std::int64_t{second} * 1000);
        const bool minute = second % 60 == 0;
        if (minute) {
            canvas.fill(x, base, x + 1, height, minuteLine);
        }
        // Minute marks rise 8 pixels above the base and also run down the full height; other
        // seconds get a 3-pixel tick.
        canvas.fill(x, base - (minute ? 8 : 3), x + 1, base, secondMark);
        if (second % labelEvery == 0) {
            canvas.text(clockText(second), x + 2, base - 18, axisText, geometry.width);
        }
    }
}

void drawBar(Canvas& canvas, const ChartGeometry& geometry, const ChartBar& bar, int top)
{
    // Adding 6 before the second modulo keeps negative layers in range: layer -1 gives (-1 + 6) %
    // 6 = 5.
    const Rgb& colour = layerColours[static_cast<std::size_t>(bar.layer % 6 + 6) % 6];
    const int left = geometry.column(bar.begin);
    // Every bar gets at least one pixel, even when end is not after begin.
    const int right = std::max(geometry.column(bar.end), left + 1);
    canvas.fill(left, top + 1, right, top + ChartGeometry::rowHeight - 2, colour);
    const std::string label = bar.name + " (" + bar.type + ")";
    const int textTop = top + 3;
    const int width = bitmap_font::textWidth(label, 1);
    const int roomAfter = geometry.width - ChartGeometry::margin - (right + 3);
    // The label goes inside when it fits with 2 pixels to spare on each side. Otherwise it goes
    // after the bar when it fits before the right margin, or when there is no room before the bar
    // either.
    if (width + 4 <= right - left) {
        canvas.text(label, left + 2, textTop, labelOnBar, right);
    } else if (width <= roomAfter || left - 3 - ChartGeometry::margin < width) {
        canvas.text(label, right + 3, textTop, labelBeside, geometry.width - ChartGeometry::margin);
    } else {
        // Too near the right edge: before the bar instead.
        canvas.text(label, left - 3 - width, textTop, labelBeside, left - 3);
    }
}

} // namespace

int ChartGeometry::column(std::int64_t time) const
{
    const int plot = width - 2 * margin - 1;
    // A zero or negative length puts every time at the left margin, and the division below is
    // never reached.
    if (length <= 0) {
        return margin;
    }
    // Times are held to 0..length: with width 1600 and length 60000, time 30000 maps to 8 +
    // 30000*1583/60000 = 799.
    const std::int64_t held = std::clamp<std::int64_t>(time, 0, length);
    return margin + static_cast<int>(held * plot / length);
}

std::vector<int> chartBarRows(const ChartContent& content)
{
    std::vector<int> centres;
    for (const int row : layOutRows(content).ofBar) {
        // A bar's centre line is 6 pixels below its row top, half of rowHeight 13 in integer
        // division.
        centres.push_back(rowTop(row) + ChartGeometry::rowHeight / 2);
    }
    return centres;
}

RgbImage drawTimelineChart(const ChartContent& content, int width)
{
    const ChartGeometry geometry{width, content.length};
    const Rows rows = layOutRows(content);
    RgbImage image;
    image.width = width;
    // The height is the top of the row after the last one plus a bottom margin: 3 rows give 40 + 8
    // + 39 + 8 = 95.
    image.height = rowTop(rows.count) + ChartGeometry::margin;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height) * 3);
    Canvas canvas(image);
    canvas.fill(0, 0, image.width, image.height, background);
    drawBeatLines(canvas, geometry, content.tempo, image.height);
    drawAxis(canvas, geometry, image.height);

    const std::string counts =
        std::to_string(content.textures) + " textures, " + std::to_string(content.models) + " models";
    // The counts are right-aligned by starting them their font width before the right margin.
    canvas.text(counts, width - ChartGeometry::margin - bitmap_font::textWidth(counts, 1), ChartGeometry::margin,
                axisText, width);
    for (const auto& [row, layer] : rows.headings) {
        canvas.text("layer " + std::to_string(layer), ChartGeometry::margin, rowTop(row) + 3, headingText, width);
    }
    for (std::size_t i = 0; i < content.bars.size(); ++i) {
        drawBar(canvas, geometry, content.bars[i], rowTop(rows.ofBar[i]));
    }
    return image;
}
