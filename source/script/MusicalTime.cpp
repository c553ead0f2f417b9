#include "script/MusicalTime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Grid points fall on fractions of a millisecond; a time within this of one counts as on it.
constexpr double OnGrid = 0.5;

std::uint32_t wholeMilliseconds(double time)
{
    return static_cast<std::uint32_t>(std::clamp(std::llround(time), 0LL, static_cast<long long>(UINT32_MAX)));
}

} // namespace

std::uint32_t MusicalTime::rowAt(std::uint32_t time) const
{
    // A hair over the exact product, so that a row's own start time gives that row.
    return static_cast<std::uint32_t>(std::floor(time * rowsPerMillisecond() + 1e-9));
}

std::uint32_t MusicalTime::timeOfRow(std::uint32_t row) const
{
    return wholeMilliseconds(rowsToMilliseconds(row));
}

std::string MusicalTime::positionText(std::uint32_t time) const
{
    const std::uint32_t row = rowAt(time);
    const std::uint32_t beat = row / static_cast<std::uint32_t>(rowsPerBeat);
    char text[48];
    std::snprintf(text, sizeof text, "%u:%u:%u", beat / BeatsPerBar + 1, beat % BeatsPerBar + 1,
                  row % static_cast<std::uint32_t>(rowsPerBeat));
    return text;
}

std::uint32_t MusicalTime::stepOnGrid(std::uint32_t time, int direction, int beats) const
{
    const double step = beatsToMilliseconds(beats);
    const double index = std::floor((time + OnGrid) / step);
    const double onGrid = index * step;
    const double next = direction > 0 ? onGrid + step : (time - onGrid > OnGrid ? onGrid : onGrid - step);
    return wholeMilliseconds(std::max(next, 0.0));
}
