#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/ImageFiles.h"
#include "script/MusicalTime.h"

// What a chart of a production shows: its length, its resource counts, and one bar per effect
// that is switched on.
struct ChartBar {
    std::string name;
    std::string type;
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t layer = 0;
};

struct ChartContent {
    std::int32_t length = 0;
    // With a bpm, a line on every beat and a stronger one on every bar.
    MusicalTime tempo;
    std::size_t textures = 0;
    std::size_t models = 0;
    // In name order; the chart puts them in drawing order, grouped by layer.
    std::vector<ChartBar> bars;
};

// Where things fall on a chart of a given width.
struct ChartGeometry {
    static constexpr int margin = 8;
    static constexpr int axisHeight = 40;
    static constexpr int rowHeight = 13;

    int width;
    std::int32_t length;

    // The pixel column of a demo time, held to the plot.
    int column(std::int64_t time) const;
};

// Time across with second and minute marks up to the length (beat and bar lines under them when
// the production has a tempo), one row per effect under a heading
// row per layer, each bar labelled with its name and type, the counts in the top right corner.
RgbImage drawTimelineChart(const ChartContent& content, int width = 1600);

// The row (from the top, 0-based) of every bar's centre line in the chart, in the order of
// content.bars.
std::vector<int> chartBarRows(const ChartContent& content);
