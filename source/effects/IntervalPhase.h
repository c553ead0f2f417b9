#pragma once

#include <cstdint>

// Detects when time modulo an interval wraps around, for effects that act once per interval.
struct IntervalPhase {
    // Computes phase for time; true when it fell below the phase stored last. An interval
    // below 1 ms has no phase: nothing changes and the interval never wraps.
    bool update(std::uint32_t time, float interval);
    // Called at the end of every render.
    void store() { previousPhase = phase; }

    // Starts high so that the first render counts as a wrap.
    std::uint32_t previousPhase = 999999;
    std::uint32_t phase = 0;
};
