#pragma once

#include <cstdint>

// Float parameter to integer, toward zero; values beyond the int range saturate and NaN gives 0,
// so that no script value can make the conversion undefined.
std::int32_t truncateToInt(float value);

// The most that a count read from a curve (blur copies and rounds, drops per frame) may reach,
// so that one frame takes bounded time whatever the curve says.
constexpr std::int32_t MostPerFrame = 256;

// A curve's count for one frame: truncated like truncateToInt, and at most MostPerFrame.
std::int32_t countPerFrame(float value);

// A count from the script; a negative one means none.
std::uint32_t countOf(std::int32_t value);
