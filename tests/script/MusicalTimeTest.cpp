/*
 * Checks musical time in scripts: times in beats (b) or rows (r) become milliseconds from the bpm
 * and rowsPerBeat of settings, curves may repeat with a period in beats, and parameters may read
 * the rows of a SyncTrack. MusicalTime itself is checked for positions, rows and steps along the
 * beat grid. Most cases compare a musical script with the same script in plain milliseconds, or
 * trace a tempo's grid by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/EffectDescriptors.h"
#include "script/CurveReader.h"
#include "script/EffectTypes.h"
#include "script/MusicalTime.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "script/ScriptTokenizer.h"
#include "script/ScriptTracks.h"

namespace {

ProductionScript parsed(const std::string& text)
{
    return ScriptParser(effectTypes()).parse(text);
}

// One television effect whose alpha is the given value, after the given settings.
std::string withAlpha(const std::string& settings, const std::string& alpha, const std::string& span = "begin = 0 end = 10")
{
    return "settings { " + settings + " }\neffect ( \"television\" ) { name = \"tv\" " + span + " layer = 1\n alpha = " +
           alpha + " }\n";
}

TEST(MusicalTimeTest, BeatsAndRowsReadAsTheMillisecondsTheyComeTo)
{
    // At 120 bpm a beat is 500 ms and, with 4 rows per beat, a row is 125 ms: 64b is 32000, 4r is
    // 500, 16b is 8000, 128r is 16000, -1b is -500 and 0.5b is 250, the values of the plain script
    // below.
    const ProductionScript musical = parsed(
        "settings { bpm = 120 rowsPerBeat = 4 length = 64b start = 4r }\n"
        "effect ( \"television\" ) { name = \"tv\" begin = 16b end = 128r layer = 1\n"
        " alpha = curve ( \"linear\" ) { time = -1b value = 0 time = 0.5b value = 1 time = 2.25r value = 0.5 } }\n");
    const ProductionScript plain = parsed(
        "settings { bpm = 120 rowsPerBeat = 4 length = 32000 start = 500 }\n"
        "effect ( \"television\" ) { name = \"tv\" begin = 8000 end = 16000 layer = 1\n"
        " alpha = curve ( \"linear\" ) { time = -500 value = 0 time = 250 value = 1 time = 281 value = 0.5 } }\n");
    EXPECT_EQ(musical.settings.length, plain.settings.length);
    EXPECT_EQ(musical.settings.start, plain.settings.start);
    ASSERT_EQ(musical.effects.size(), 1u);
    EXPECT_EQ(musical.effects[0].begin, 8000);
    EXPECT_EQ(musical.effects[0].end, 16000);
    EXPECT_EQ(musical.effects[0].values.param("alpha"), plain.effects[0].values.param("alpha"))
        << "2.25 rows of 125 ms come to 281.25 ms, rounded to 281";
}

TEST(MusicalTimeTest, ATempoWithoutWholeMillisecondsRoundsEachTimeOnItsOwn)
{
    // A beat of 461.538... ms: the 13th beat comes to 6000 ms exactly, not 13 rounded beats.
    const ProductionScript script = parsed(withAlpha("bpm = 130", "0", "begin = 1b end = 13b"));
    // Had each beat been rounded first, 13 beats would come to 13 * 462 = 6006 instead of 6000.
    EXPECT_EQ(script.effects[0].begin, 462);
    EXPECT_EQ(script.effects[0].end, 6000);
}

TEST(MusicalTimeTest, MillisecondsStayWhatTheyWere)
{
    // Without a unit a time is the integer it always was, bpm or not; a word after it is no unit.
    const ProductionScript script = parsed(withAlpha("bpm = 90", "0", "begin = 1000 end = 2147483647"));
    EXPECT_EQ(script.effects[0].begin, 1000);
    EXPECT_EQ(script.effects[0].end, 2147483647);
    // '12bar' is not read as 12 beats: the number stays 12 ms and 'bar' remains the next token.
    ScriptTokenizer word("= 12bar");
    word.setTempo({120.0, 8});
    EXPECT_EQ(word.readTimeValue(), 12);
    EXPECT_EQ(word.tokenHere(), "bar");
}

TEST(MusicalTimeTest, ARepeatingCurveStartsItsKeysAgainEveryPeriod)
{
    // A pulse on every beat at 120 bpm: 1 on the beat, down to 0 at a quarter beat.
    ScriptTokenizer text("= curve ( \"linear\" ) { time = 1b value = 1 time = 1.25b value = 0 repeat = 1b }");
    text.setTempo({120.0, 8});
    const Param pulse = readParameterValue(text);
    ASSERT_FALSE(pulse.isConstant);
    EXPECT_EQ(pulse.curve.period, 500.0);
    // Keys sit at 500 and 625. Times before the first key hold 1; later times fold back onto the
    // first key modulo the period, so 1062 and 60562 read as 562, 62/125 of the way down: 1 -
    // 0.496 = 0.504.
    const struct {
        std::int32_t time;
        float value;
    } cases[] = {
        {0, 1.0f},        {499, 1.0f},      {500, 1.0f},     {562, 0.504f},   {625, 0.0f},
        {999, 0.0f},      {1000, 1.0f},     {1062, 0.504f},  {60500, 1.0f},   {60562, 0.504f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(pulse.valueAt(c.time), c.value, 1e-6) << "at " << c.time;
    }
    // A fractional period keeps to the beat however long it runs: 130 bpm's 1000th beat.
    ScriptTokenizer slow("= curve ( \"linear\" ) { time = 0 value = 1 time = 0.5b value = 0 repeat = 1b }");
    slow.setTempo({130.0, 8});
    const Param onBeat = readParameterValue(slow);
    // The 1000th beat at 130 bpm falls at 461538.46 ms; a period rounded to 462 would have drifted
    // to 462000 by then, so these values hold only while the period stays fractional.
    EXPECT_NEAR(onBeat.valueAt(461539), 1.0f, 0.01f);
    EXPECT_NEAR(onBeat.valueAt(461539 + 115), 0.5f, 0.01f);
    EXPECT_NEAR(onBeat.valueAt(461538), 0.0f, 0.01f) << "a hair before that beat";
}

TEST(MusicalTimeTest, TracksAreReadWithTheirRowRate)
{
    const ProductionScript script = parsed(
        "settings { bpm = 120 rowsPerBeat = 4 }\n"
        "effect ( \"television\" ) { name = \"tv\" begin = 0 end = 10 layer = 1\n alpha = track ( \"fade:alpha\" ) }\n"
        "effect ( \"shader_standard\" ) { name = \"s\" begin = 0 end = 10 layer = 2 file = \"a.frag\"\n"
        " tint = ( 1, track ( \"tint:green\" ), track ( \"fade:alpha\" ) ) }\n");
    const Param& alpha = script.effects[0].values.param("alpha");
    EXPECT_FALSE(alpha.isConstant);
    EXPECT_EQ(alpha.track, "fade:alpha");
    // 120 beats a minute times 4 rows each, over 60000 ms, is 0.008 rows per millisecond.
    EXPECT_DOUBLE_EQ(alpha.rowsPerMillisecond, 120.0 * 4 / 60000.0);
    EXPECT_EQ(alpha.valueAt(1000), 0.0f) << "a track no run has given keys reads 0";
    SyncTrack track("fade:alpha");
    track.setKeys({{0, 0.0f, TrackInterpolation::Linear}, {8, 1.0f}});
    // The copy is bound to keys row 0 -> 0 and row 8 -> 1; 500 ms times 0.008 is row 4, half way,
    // so 0.5.
    Param bound = alpha;
    bound.source = &track;
    EXPECT_FLOAT_EQ(bound.valueAt(500), 0.5f) << "500 ms is row 4 of 8";
    EXPECT_EQ(bound, alpha) << "which track object it reads is no part of the value";
    EXPECT_EQ(tracksUsed(script), (std::vector<TrackUse>{{"fade:alpha", 3}, {"tint:green", 5}}));
}

TEST(MusicalTimeTest, PositionsRowsAndSteps)
{
    // Positions read bar:beat:row, bars and beats from 1 and rows from 0, four beats to a bar:
    // 61375 ms is row 491, which is beat 122 row 3, which is bar 31 beat 3.
    const MusicalTime tempo{120.0, 4};
    const struct {
        std::uint32_t time;
        const char* position;
        std::uint32_t row;
    } positions[] = {
        {0, "1:1:0", 0}, {124, "1:1:0", 0}, {125, "1:1:1", 1}, {500, "1:2:0", 2 * 2 * 1},
        {1999, "1:4:3", 15}, {2000, "2:1:0", 16}, {61375, "31:3:3", 491},
    };
    for (const auto& p : positions) {
        EXPECT_EQ(tempo.positionText(p.time), p.position) << p.time;
        EXPECT_EQ(tempo.rowAt(p.time), p.row) << p.time;
    }
    EXPECT_EQ(tempo.timeOfRow(491), 61375u);
    EXPECT_EQ(MusicalTime({130.0, 8}).timeOfRow(8), 462u);
    const struct {
        std::uint32_t time;
        int direction;
        int beats;
        std::uint32_t expected;
    } steps[] = {
        {0, 1, 1, 500},        {500, 1, 1, 1000},    {720, 1, 1, 1000},   {720, -1, 1, 500},
        {1000, -1, 1, 500},    {100, -1, 1, 0},      {0, -1, 1, 0},       {2500, 1, 4, 4000},
        {4000, -1, 4, 2000},   {4100, -1, 4, 4000},
    };
    // A step goes to the next or previous multiple of beats * 500 ms strictly past the time and
    // stops at 0: from 720 that is 1000 or 500, from 4100 back by 4 beats it is 4000.
    for (const auto& s : steps) {
        EXPECT_EQ(tempo.stepOnGrid(s.time, s.direction, s.beats), s.expected)
            << s.time << " by " << s.direction * s.beats << " beats";
    }
    // 130 bpm: grid points between milliseconds are reached whichever way they round.
    const MusicalTime odd{130.0, 8};
    // 923 stands for the grid point 923.08, so a step back from it goes to 462 rather than staying
    // on the same point.
    EXPECT_EQ(odd.stepOnGrid(0, 1, 1), 462u);
    EXPECT_EQ(odd.stepOnGrid(462, 1, 1), 923u);
    EXPECT_EQ(odd.stepOnGrid(923, -1, 1), 462u);
}

} // namespace
