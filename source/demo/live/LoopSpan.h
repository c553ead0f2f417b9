#pragma once

#include <cstdint>
#include <optional>

// The demo maker's loop over a span of demo time, set by the [ and ] keys or --loop: once
// time passes the out point it goes back to the in point.
class LoopSpan {
public:
    // In at `time`; an out point not after it is dropped.
    void setIn(std::uint32_t time);
    // Out at `time`; without an in point before it the loop starts at the demo's beginning.
    // Out at 0 clears the loop.
    void setOut(std::uint32_t time);
    void clear();

    // Both points, in before out.
    bool active() const { return in.has_value() && out.has_value(); }
    std::optional<std::uint32_t> inPoint() const { return in; }
    std::optional<std::uint32_t> outPoint() const { return out; }
    // Where time must go when it reads `time`: the in point once it passed the out point.
    std::optional<std::uint32_t> wrap(std::uint32_t time) const;

private:
    std::optional<std::uint32_t> in;
    std::optional<std::uint32_t> out;
};

// Where a seek by `delta` milliseconds from `time` lands, held to 0 .. length.
std::uint32_t seekTarget(std::uint32_t time, std::int64_t delta, std::int32_t length);
