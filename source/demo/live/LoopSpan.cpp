/*
 * Keeps the loop's in and out points so that, whenever both are set, in lies before out, and holds
 * seek targets within the demo's length.
 */
#include "demo/live/LoopSpan.h"

#include <algorithm>

void LoopSpan::setIn(std::uint32_t time)
{
    in = time;
    if (out && *out <= time) {
        out.reset();
    }
}

void LoopSpan::setOut(std::uint32_t time)
{
    // A span ending at the very beginning holds no time.
    if (time == 0) {
        clear();
        return;
    }
    // An in point at or after the new out point moves to 0.
    if (!in || *in >= time) {
        in = 0;
    }
    out = time;
}

void LoopSpan::clear()
{
    in.reset();
    out.reset();
}

std::optional<std::uint32_t> LoopSpan::wrap(std::uint32_t time) const
{
    if (active() && time > *out) {
        return in;
    }
    return std::nullopt;
}

std::uint32_t seekTarget(std::uint32_t time, std::int64_t delta, std::int32_t length)
{
    // Example: time 500, delta -1000 gives 0; a negative length counts as 0.
    const std::int64_t last = std::max<std::int64_t>(length, 0);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{time} + delta, 0, last));
}
