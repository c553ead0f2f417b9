#pragma once

#include <cstdint>

// Float parameter to integer, toward zero; values beyond the int range saturate and NaN gives 0,
// so that no script value can make the conversion undefined.
std::int32_t truncateToInt(float value);

// A count from the script; a negative one means none.
std::uint32_t countOf(std::int32_t value);
