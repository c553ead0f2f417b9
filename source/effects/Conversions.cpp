/*
 * Turns float curve values and script integers into counts without undefined conversions.
 * truncateToInt saturates and maps NaN to 0. countPerFrame adds a cap per frame, and countOf maps
 * negative values to zero.
 */
#include "effects/Conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::int32_t truncateToInt(float value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    if (std::isnan(value)) {
        return 0;
    }
    // float(INT32_MIN) is exact, but float(INT32_MAX) rounds up to 2^31. The >= test catches 2^31,
    // which the cast could not represent.
    if (value <= static_cast<float>(Limits::min())) {
        return Limits::min();
    }
    if (value >= static_cast<float>(Limits::max())) {
        return Limits::max();
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t countPerFrame(float value)
{
    // Only the upper bound is applied here. Negative counts pass through, and loops using < on
    // them run zero times.
    return std::min(truncateToInt(value), MostPerFrame);
}

std::uint32_t countOf(std::int32_t value)
{
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}
