/*
 * Unit tests for three small helpers the effects share. IntervalPhase reports when the time modulo
 * an interval falls below the phase stored on the frame before. The others are the float-to-int
 * conversions and the shared random sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "effects/Conversions.h"
#include "effects/IntervalPhase.h"
#include "effects/Random.h"

namespace {

TEST(IntervalPhase, WrapsWhenThePhaseFallsBelowTheStoredOne)
{
    struct Case {
        const char* what;
        float interval;
        std::vector<std::uint32_t> times;
        std::vector<bool> wraps;
    };
    // Each case feeds times in order and calls store after every update, as a frame would. Phases
    // are time modulo the truncated interval. For example, 30, 130 and 230 are all phase 30, so
    // there is no wrap, and 205 is phase 5, below the 40 of 240, so it wraps. Intervals that
    // truncate below 1, or are negative or NaN, never wrap.
    const Case cases[] = {
        {"first render always wraps", 100.0f, {0, 50, 99, 100, 150}, {true, false, false, true, false}},
        {"a step of whole intervals is not seen", 100.0f, {30, 130, 230, 240, 205}, {true, false, false, false, true}},
        {"time going backwards", 1000.0f, {5000, 5600, 200}, {true, false, true}},
        {"interval truncated", 10.9f, {0, 9, 10}, {true, false, true}},
        {"interval of one keeps phase 0", 1.0f, {0, 1, 2}, {true, false, false}},
        {"interval above the first stored phase", 2000000.0f, {1500000, 1600000}, {false, false}},
        {"interval below one never wraps", 0.9f, {0, 5, 3}, {false, false, false}},
        {"negative interval never wraps", -10.0f, {0, 5}, {false, false}},
        {"interval not a number", std::nanf(""), {0, 5}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntervalPhase phase;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(phase.update(c.times[i], c.interval), c.wraps[i]) << "at " << c.times[i];
            phase.store();
        }
    }
}

TEST(Conversions, TruncateTowardZeroAndSaturate)
{
    struct Case {
        float value;
        std::int32_t expected;
    };
    using Limits = std::numeric_limits<std::int32_t>;
    const Case cases[] = {
        {2.9f, 2},          {-2.9f, -2},         {0.0f, 0},
        {1e12f, Limits::max()}, {-1e12f, Limits::min()}, {std::nanf(""), 0},
        {std::numeric_limits<float>::infinity(), Limits::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncateToInt(c.value), c.expected) << c.value;
    }
    // A negative count gives 0 rather than a huge unsigned value.
    EXPECT_EQ(countOf(-1), 0u);
    EXPECT_EQ(countOf(7), 7u);
}

TEST(Random, GivesTheSequenceOfTheClassicLinearCongruentialGenerator)
{
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    // Two rounds check that reset restarts the sequence from its first value.
    for (int round = 0; round < 2; ++round) {
        Random::instance().reset();
        for (int value : expected) {
            EXPECT_EQ(demoRandom(), value);
        }
    }
}

} // namespace
