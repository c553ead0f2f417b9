/*
 * Tests LoopSpan, the loop region set by in, out and clear keys, and seekTarget. Each table case
 * replays its keys in order, compares the resulting in and out points, and then probes wrap. When
 * the span is active, wrap leaves times up to and including the out point alone and sends any
 * later time back to the in point. An inactive span never wraps. seekTarget is checked to hold a
 * seek between 0 and the demo's length.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/live/LoopSpan.h"

namespace {

// A case holds its keys in the order they are pressed and the in and out points expected once all
// have been applied.
struct LoopCase {
    const char* label;
    // '[' in, ']' out, 'c' clear, each at its time.
    std::vector<std::pair<char, std::uint32_t>> keys;
    std::optional<std::uint32_t> in;
    std::optional<std::uint32_t> out;
};

// Lets gtest print a failing case by its label rather than by its bytes.
void PrintTo(const LoopCase& loop, std::ostream* out)
{
    *out << loop.label;
}

// Traced rules: an out at or before the in puts the in at 0, so in 5000 then out 3000 gives 0 to
// 3000. In 0 with out 0 leaves neither point set, and an in moved past the out drops the out.
const LoopCase loopCases[] = {
    {"in_then_out", {{'[', 1000}, {']', 3000}}, 1000, 3000},
    {"out_alone_loops_from_the_start", {{']', 3000}}, 0, 3000},
    {"in_alone_is_no_loop_yet", {{'[', 1000}}, 1000, std::nullopt},
    {"in_moved_past_out_drops_out", {{'[', 1000}, {']', 3000}, {'[', 4000}}, 4000, std::nullopt},
    {"out_before_in_loops_from_the_start", {{'[', 5000}, {']', 3000}}, 0, 3000},
    {"out_at_in_loops_from_the_start", {{'[', 3000}, {']', 3000}}, 0, 3000},
    {"out_at_zero_clears", {{'[', 0}, {']', 0}}, std::nullopt, std::nullopt},
    {"cleared", {{'[', 1000}, {']', 3000}, {'c', 2000}}, std::nullopt, std::nullopt},
    {"set_again_after_clearing", {{'[', 1000}, {']', 3000}, {'c', 0}, {'[', 200}, {']', 700}}, 200, 700},
};

class LoopSpanTest : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopSpanTest, KeysSetAndClearTheSpanAndTimeWrapsOnlyPastItsEnd)
{
    const LoopCase& loop = GetParam();
    LoopSpan span;
    for (const auto& [key, time] : loop.keys) {
        if (key == '[') {
            span.setIn(time);
        } else if (key == ']') {
            span.setOut(time);
        } else {
            span.clear();
        }
    }
    EXPECT_EQ(span.inPoint(), loop.in);
    EXPECT_EQ(span.outPoint(), loop.out);
    // Without both points, wrap returns nothing even a long way past any point.
    if (!span.active()) {
        EXPECT_EQ(span.wrap(1'000'000), std::nullopt);
        return;
    }
    // The out point itself is still inside the loop, and only the millisecond after it jumps.
    EXPECT_EQ(span.wrap(*loop.out), std::nullopt);
    EXPECT_EQ(span.wrap(*loop.in), std::nullopt);
    EXPECT_EQ(span.wrap(*loop.out + 1), loop.in);
    // A time far past the out goes back to the in point itself, not to an offset within the loop.
    EXPECT_EQ(span.wrap(*loop.out + 600'000), loop.in);
}

// Names each instance after its case label.
INSTANTIATE_TEST_SUITE_P(Keys, LoopSpanTest, testing::ValuesIn(loopCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SeekTargetTest, SeeksAreHeldToTheDemo)
{
    // Arguments are time, offset and length: 5000 plus 1000 is 6000, 5000 minus 10000 stops at 0,
    // and 59500 plus 10000 stops at 60000.
    EXPECT_EQ(seekTarget(5000, 1000, 60000), 6000u);
    EXPECT_EQ(seekTarget(5000, -10000, 60000), 0u);
    EXPECT_EQ(seekTarget(59500, 10000, 60000), 60000u);
    EXPECT_EQ(seekTarget(500, -1000, 60000), 0u);
    // A time already past the length, even with a small step back, is held at the length:
    // 4000000000 minus 16 gives 60000. A negative length gives 0.
    EXPECT_EQ(seekTarget(4000000000u, -16, 60000), 60000u);
    EXPECT_EQ(seekTarget(100, 1000, -5), 0u);
}

} // namespace
