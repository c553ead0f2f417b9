#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/SyncTrack.h"

struct Keypoint {
    std::int32_t time = 0;
    float value = 0.0f;

    bool operator==(const Keypoint&) const = default;
};

enum class CurveType : std::int32_t { Linear = 0, Spline = 1 };

struct Curve {
    CurveType type = CurveType::Linear;
    std::vector<Keypoint> keypoints;
    // Milliseconds after which the keys start again, counted from the first key's time; 0: never.
    double period = 0.0;

    // Before the first keypoint the curve holds its first value; an empty curve gives 0.
    float evaluate(std::int32_t t) const;

    bool operator==(const Curve&) const = default;

private:
    // At a time that may fall between milliseconds, as a repeat's does.
    float evaluateAt(double t) const;
};

// A constant, a curve, or a sync track's value at the frame's row.
struct Param {
    bool isConstant = true;
    float value = 0.0f;
    Curve curve;
    // The track's name; empty for a constant or a curve.
    std::string track;
    double rowsPerMillisecond = 0.0;
    // The track it reads, given when its effect is made; none reads 0.
    const SyncTrack* source = nullptr;

    static Param constant(float value)
    {
        Param p;
        p.value = value;
        return p;
    }

    float valueAt(std::int32_t t) const
    {
        if (isConstant) {
            return value;
        }
        return track.empty() ? curve.evaluate(t) : trackValueAt(t);
    }
    // Render times arrive as unsigned milliseconds; curves work on the signed clock.
    float valueAt(std::uint32_t t) const { return valueAt(static_cast<std::int32_t>(t)); }

    // What the script says; which track object it reads is no part of it.
    bool operator==(const Param& other) const
    {
        return isConstant == other.isConstant && value == other.value && curve == other.curve &&
               track == other.track && rowsPerMillisecond == other.rowsPerMillisecond;
    }

private:
    float trackValueAt(std::int32_t t) const
    {
        return source == nullptr ? 0.0f : source->valueAtRow(static_cast<double>(t) * rowsPerMillisecond);
    }
};
