/*
 * Reads a script parameter: a bare float becomes a constant, the word curve starts a typed list of
 * keypoints with an optional repeat period, and the word track names a sync track read at the
 * tempo in force. Errors go through the tokenizer, most of them pointing at a position saved
 * before the faulty part was read.
 */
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

// Whole milliseconds at least: a shorter period would repeat within a frame's rounding.
double readPeriod(ScriptTokenizer& tokenizer)
{
    const std::size_t at = tokenizer.position();
    const double period = tokenizer.readDurationValue();
    // Written negated so that a NaN period fails too.
    if (!(period >= 1.0)) {
        tokenizer.failAt(at, "Error while parsing keypoints",
                         "repeat takes a period of 1 millisecond or more, after which the keys start again");
    }
    return period;
}

// "( "NAME" )", the cursor behind the word track.
Param readTrack(ScriptTokenizer& tokenizer)
{
    const std::size_t at = tokenizer.position();
    tokenizer.expectToken("(");
    Param param;
    param.isConstant = false;
    param.track = tokenizer.readString();
    tokenizer.expectToken(")");
    // Both checks report at the opening bracket, saved before anything was read.
    if (const std::string problem = trackNameProblem(param.track); !problem.empty()) {
        tokenizer.failAt(at, "Error while parsing a track", problem);
    }
    if (!tokenizer.currentTempo().hasTempo()) {
        tokenizer.failAt(at, "Error while parsing a track",
                         "track \"" + param.track + "\" counts rows, but the settings give no bpm before this line");
    }
    // The rate is fixed from the tempo in force at this line; the track object is attached later,
    // so source stays null here.
    param.rowsPerMillisecond = tokenizer.currentTempo().rowsPerMillisecond();
    return param;
}

Keypoint readKeypoint(ScriptTokenizer& tokenizer)
{
    Keypoint keypoint;
    keypoint.time = tokenizer.readTimeValue();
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
    // The two words are tried before a number, so anything else must read as a float.
    if (tokenizer.tryToken("curve")) {
        Param param;
        param.isConstant = false;
        param.curve = readCurve(tokenizer);
        return param;
    }
    if (tokenizer.tryToken("track")) {
        return readTrack(tokenizer);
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
            if (tokenizer.tryToken("time")) {
                curve.keypoints.push_back(readKeypoint(tokenizer));
            } else if (tokenizer.tryToken("repeat")) {
                // A later repeat replaces an earlier one; keypoints stay in the order written,
                // since nothing here sorts them.
                curve.period = readPeriod(tokenizer);
            } else {
                // False tells readKeyLoop that this word is neither time nor repeat.
                return false;
            }
            return true;
        },
        "Error while parsing keypoints",
        {"a curve (each keypoint is time = T value = V)", "key", {"time", "repeat"}, {}});
    return curve;
}
