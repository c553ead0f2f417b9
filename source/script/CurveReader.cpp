#include "script/CurveReader.h"

#include <string>

#include "script/KeyLoop.h"
#include "script/ScriptTokenizer.h"

namespace {

CurveType readCurveType(ScriptTokenizer& tokenizer)
{
    const std::string kind = tokenizer.readString();
    if (kind == "linear") {
        return CurveType::Linear;
    }
    if (kind == "spline") {
        return CurveType::Spline;
    }
    tokenizer.fail("Error while parsing curve type", "\"" + kind + "\" is not a kind of curve: it is \"linear\" or \"spline\", in lower case");
}

Keypoint readKeypoint(ScriptTokenizer& tokenizer)
{
    Keypoint keypoint;
    keypoint.time = tokenizer.readIntValue();
    tokenizer.expectToken("value");
    keypoint.value = tokenizer.readFloatValue();
    return keypoint;
}

} // namespace

Param readParameterValue(ScriptTokenizer& tokenizer)
{
    tokenizer.expectToken("=");
    return readParameter(tokenizer);
}

Param readParameter(ScriptTokenizer& tokenizer)
{
    if (tokenizer.tryToken("curve")) {
        Param param;
        param.isConstant = false;
        param.curve = readCurve(tokenizer);
        return param;
    }
    return Param::constant(tokenizer.readFloat());
}

Curve readCurve(ScriptTokenizer& tokenizer)
{
    Curve curve;
    const ScriptTokenizer::Block block(tokenizer, "curve");
    tokenizer.expectToken("(");
    curve.type = readCurveType(tokenizer);
    tokenizer.expectToken(")");
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (!tokenizer.tryToken("time")) {
                return false;
            }
            curve.keypoints.push_back(readKeypoint(tokenizer));
            return true;
        },
        "Error while parsing keypoints", {"a curve (each keypoint is time = T value = V)", "key", {"time"}, {}});
    return curve;
}
