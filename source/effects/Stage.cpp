#include "effects/Stage.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Whole pixels, saturating, so that no script value makes the conversion undefined.
int saturatedInt(double value)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

PixelSpan scaleSpan(int start, int length, double scale)
{
    if (scale == 1.0) {
        return {start, length};
    }
    const double from = std::round(start * scale);
    const double to = std::round((static_cast<double>(start) + length) * scale);
    // A negative length stays negative: GL refuses it as it refuses the script's own.
    return {saturatedInt(from), saturatedInt(to - from)};
}

int captureSide(int given, int frameSide, const ScriptScale& scale)
{
    return scale.isPlain() ? given : std::min(given, frameSide);
}
