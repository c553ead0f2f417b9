#pragma once

#include <cstdint>
#include <vector>

struct Keypoint {
    std::int32_t time = 0;
    float value = 0.0f;

    bool operator==(const Keypoint&) const = default;
};

enum class CurveType : std::int32_t { Linear = 0, Spline = 1 };

struct Curve {
    CurveType type = CurveType::Linear;
    std::vector<Keypoint> keypoints;

    // Before the first keypoint the curve holds its first value; an empty curve gives 0.
    float evaluate(std::int32_t t) const;

    bool operator==(const Curve&) const = default;
};

struct Param {
    bool isConstant = true;
    float value = 0.0f;
    Curve curve;

    static Param constant(float value)
    {
        Param p;
        p.value = value;
        return p;
    }

    float valueAt(std::int32_t t) const { return isConstant ? value : curve.evaluate(t); }
    // Render times arrive as unsigned milliseconds; curves work on the signed clock.
    float valueAt(std::uint32_t t) const { return valueAt(static_cast<std::int32_t>(t)); }

    bool operator==(const Param&) const = default;
};
