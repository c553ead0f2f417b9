/*
 * Checks how a Curve is evaluated at demo times and how readParameterValue turns script text into
 * a Param that is either a constant or a curve of keypoints. Curves are built directly through
 * makeCurve and run through one table of cases, so each expected value stands next to the curve
 * and time that produce it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "script/Curve.h"
#include "script/CurveReader.h"
#include "script/ScriptTokenizer.h"

namespace {

// Builds a curve without the script reader, so evaluation is tested apart from parsing; keypoints
// keep the order given, duplicate times included.
Curve makeCurve(CurveType type, std::vector<Keypoint> keypoints)
{
    Curve curve;
    curve.type = type;
    curve.keypoints = std::move(keypoints);
    return curve;
}

struct CurveCase {
    const char* what;
    Curve curve;
    std::int32_t time;
    float expected;
};

TEST(CurveTest, EvaluatesAtDemoTimes)
{
    const auto linear = makeCurve(CurveType::Linear, {{0, 0.0f}, {1000, 1.0f}});
    // The spline expectations match a Catmull-Rom segment whose missing outer neighbours repeat
    // the end keypoints: at 250, t = 0.25 and 0.5 * (t + 3t^2 - 2t^3) = 0.203125.
    const auto spline2 = makeCurve(CurveType::Spline, {{0, 0.0f}, {1000, 1.0f}});
    const auto spline3 = makeCurve(CurveType::Spline, {{0, 0.0f}, {1000, 10.0f}, {2000, 0.0f}});
    const auto spline4 = makeCurve(CurveType::Spline, {{0, 0.0f}, {1000, 10.0f}, {2000, 0.0f}, {3000, 20.0f}});
    const auto single = makeCurve(CurveType::Linear, {{100, 5.0f}});
    // Two keypoints share time 1000: at 999 the curve is still rising towards 1 (0.999), and from
    // 1000 on it takes the later keypoint's 5.
    const auto step = makeCurve(CurveType::Linear, {{0, 0.0f}, {1000, 1.0f}, {1000, 5.0f}, {2000, 5.0f}});
    const auto unordered = makeCurve(CurveType::Linear, {{0, 0.0f}, {2000, 2.0f}, {1000, 1.0f}});
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // From the lowest to the highest int32 is 2^32 - 1, more than a 32-bit difference holds; time
    // 0 must still come to half way.
    const auto wide = makeCurve(CurveType::Linear, {{lowest, 0.0f}, {highest, 1.0f}});

    const CurveCase cases[] = {
        {"linear start", linear, 0, 0.0f},
        {"linear quarter", linear, 250, 0.25f},
        {"linear end", linear, 1000, 1.0f},
        {"linear holds after", linear, 5000, 1.0f},
        {"linear holds before", linear, -100, 0.0f},
        {"spline 2 at 250", spline2, 250, 0.203125f},
        {"spline 2 at 500", spline2, 500, 0.5f},
        {"spline 2 at 750", spline2, 750, 0.796875f},
        {"spline 3 at keypoint", spline3, 1000, 10.0f},
        {"spline 3 first segment", spline3, 500, 5.625f},
        {"spline 4 inner segment uses both neighbours", spline4, 1500, 4.375f},
        {"single before", single, 50, 5.0f},
        {"single after", single, 100000, 5.0f},
        {"step approaches the first value", step, 999, 0.999f},
        {"step starts from the second value", step, 1000, 5.0f},
        {"unordered interpolates with the first later keypoint", unordered, 1500, 1.5f},
        {"unordered holds the last in list order", unordered, 2500, 1.0f},
        {"differences wider than 32 bits", wide, 0, 0.5f},
        {"empty", Curve{}, 100, 0.0f},
    };
    // EXPECT rather than ASSERT, so every failing case is reported, each labelled by its what
    // text.
    for (const CurveCase& c : cases) {
        EXPECT_FLOAT_EQ(c.curve.evaluate(c.time), c.expected) << c.what;
    }
}

TEST(CurveTest, ParamReadsAConstantOrACurve)
{
    ScriptTokenizer constant("= -0.5 next");
    const Param half = readParameterValue(constant);
    EXPECT_TRUE(half.isConstant);
    EXPECT_EQ(half.valueAt(std::uint32_t{123456}), -0.5f);

    // The '#' comment between keypoints is skipped, and reading ends at the closing brace, leaving
    // the tokenizer at its end.
    ScriptTokenizer curve("= curve ( \"spline\" ) {\n time = 0 value = 1\n # between keypoints\n"
                          " time = 500 value = 2.5 }");
    const Param animated = readParameterValue(curve);
    ASSERT_FALSE(animated.isConstant);
    EXPECT_EQ(animated.curve.type, CurveType::Spline);
    ASSERT_EQ(animated.curve.keypoints.size(), 2u);
    EXPECT_EQ(animated.curve.keypoints[1].time, 500);
    EXPECT_EQ(animated.curve.keypoints[1].value, 2.5f);
    EXPECT_EQ(animated.valueAt(std::uint32_t{500}), 2.5f);
    EXPECT_TRUE(curve.atEnd());

    // The text is kept in a named string so that position() can be mapped back through substr: a
    // word that is not a number reads as the constant 0 and is left unread.
    const std::string text = "= abc";
    ScriptTokenizer notANumber(text);
    const Param zero = readParameterValue(notANumber);
    EXPECT_TRUE(zero.isConstant);
    EXPECT_EQ(zero.value, 0.0f);
    EXPECT_EQ(text.substr(notANumber.position()), "abc");
}

} // namespace
