/*
 * Evaluates a keyed curve at a millisecond: evaluate folds a repeating curve's time into its first
 * period, then evaluateAt finds the two keys around it and blends them linearly or by Catmull-Rom.
 */
#include "script/Curve.h"

#include <cmath>
#include <cstddef>

namespace {

float catmullRom(float p0, float p1, float p2, float p3, double u)
{
    const double a = 2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3;
    const double b = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
    return static_cast<float>(0.5 * (2.0 * p1 + u * ((p2 - p0) + u * (a + u * b))));
}

} // namespace

float Curve::evaluate(std::int32_t t) const
{
    // Times at or before the first key skip the fold; with first key 1000 and period 500, t = 1700
    // gives 1000 + fmod(700, 500) = 1200.
    if (period > 0.0 && !keypoints.empty() && t > keypoints.front().time) {
        const double first = keypoints.front().time;
        return evaluateAt(first + std::fmod(static_cast<double>(t) - first, period));
    }
    return evaluateAt(t);
}

float Curve::evaluateAt(double t) const
{
    const std::size_t n = keypoints.size();
    if (n == 0) {
        return 0.0f;
    }
    std::size_t i = 0;
    while (i < n && keypoints[i].time <= t) {
        ++i;
    }
    if (i == n) {
        return keypoints[n - 1].value;
    }
    if (i == 0) {
        return keypoints[0].value;
    }
    const Keypoint& a = keypoints[i - 1];
    const Keypoint& b = keypoints[i];
    // The divisor is always positive, since b.time > t >= a.time; widening to 64 bits keeps the
    // subtraction from overflowing.
    const double u = (t - a.time) / static_cast<double>(static_cast<std::int64_t>(b.time) - a.time);
    switch (type) {
    case CurveType::Linear:
        return static_cast<float>(a.value + u * (b.value - a.value));
    case CurveType::Spline: {
        // At either end the missing neighbour repeats the nearest key.
        const float p0 = i >= 2 ? keypoints[i - 2].value : keypoints[0].value;
        const float p3 = i + 1 < n ? keypoints[i + 1].value : b.value;
        return catmullRom(p0, a.value, b.value, p3, u);
    }
    }
    return 1.0f;
}
