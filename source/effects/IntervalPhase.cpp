/*
 * Reduces time modulo the truncated interval and reports a wrap whenever the phase falls below the
 * stored one.
 */
#include "effects/IntervalPhase.h"

#include "effects/Conversions.h"

bool IntervalPhase::update(std::uint32_t time, float interval)
{
    const std::int32_t length = truncateToInt(interval);
    if (length < 1) {
        return false;
    }
    phase = time % static_cast<std::uint32_t>(length);
    return previousPhase > phase;
}
