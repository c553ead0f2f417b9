/*
 * Tests ScriptParser over the program's full table of effect types. A parameterised suite checks
 * that each malformed script fails with a two-line message: the first names the script line and
 * the problem, the second says what was found and what was expected. Further tests check what a
 * well-formed script stores: settings, resources in order, effects with their timing, values,
 * closing lines and the resource declarations they refer to. parseError turns a thrown ScriptError
 * into its text, and its two-argument form keeps the ProductionScript so a test can inspect what
 * was stored before an error.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "support/ScriptErrorText.h"

namespace {

// The error text of parsing script into parsed, or "" when it parses.
std::string parseError(const std::string& script, ProductionScript& parsed)
{
    // parse fills the given ProductionScript as it reads, so after an error whatever was stored
    // before it remains in parsed.
    try {
        ScriptParser(effectTypes()).parse(script, parsed);
    } catch (const ScriptError& error) {
        // Only ScriptError is caught; any other exception escapes and fails the test.
        return error.what();
    }
    // An empty string stands for success, so a test expecting a clean parse compares against "".
    return "";
}

// For cases that need only the message, the parsed result is thrown away.
std::string parseError(const std::string& script)
{
    ProductionScript parsed;
    return parseError(script, parsed);
}

// One malformed script with its expected error: message must equal the first line of the error
// text exactly, while detail need only appear within the second.
struct ErrorCase {
    const char* what;
    std::string script;
    std::string message; // the first line, exactly
    std::string detail;  // held by the second line
};

// Lets gtest print a case by its what text when it reports a failing parameter.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.what;
}

// Parameterised over ErrorCase, so each entry of errorCases runs as its own test.
class ScriptErrorTest : public testing::TestWithParam<ErrorCase> {};

// The error text must be exactly two lines: the second is non-empty, holds the detail, and has no
// line feed after which a third could begin.
TEST_P(ScriptErrorTest, ReportsTheLineAndTheMessageThenWhatIsWrong)
{
    const std::string text = parseError(GetParam().script);
    // The first line is compared whole, so both the line number and the wording of each message in
    // errorCases are pinned.
    EXPECT_EQ(firstLine(text), GetParam().message) << GetParam().script;
    EXPECT_FALSE(secondLine(text).empty()) << text;
    EXPECT_NE(secondLine(text).find(GetParam().detail), std::string::npos) << text;
    EXPECT_EQ(secondLine(text).find('\n'), std::string::npos) << "two lines: " << text;
}

const std::string viewportHead = "effect ( \"viewport\" ) { name = \"v\" begin = 0 end = 10 layer = 1 ";
const std::string televisionHead = "effect ( \"television\" ) {\n alpha = curve ( ";
const std::string bitmapHead = "effect ( \"bitmap_standard\" ) { name = \"b\" begin = 0 end = 10 layer = 1";
const std::string waterHead = "effect ( \"distortion_water\" ) { textureSizeX = 64 textureSizeY = 64\n";

const ErrorCase errorCases[] = {
    // The tokenizer's own messages.
    {"end inside a block", "settings {", "Line 1: Unexpected end of file", "the file ends inside the settings block that opens on line 1: a '}' is missing"},
    {"end after a final line feed", "settings {\n title = \"x\"\n", "Line 3: Unexpected end of file", "the file ends inside the settings block that opens on line 1: a '}' is missing"},
    {"unterminated string", "settings { title = \"open\n\nstill", "Line 3: Unexpected end of file", "the string that opens on line 1 has no closing quote"},
    {"missing equals sign", "settings {\n title \"x\" }", "Line 2: error parsing token '='", "found '\"' where '=' is expected"},
    {"missing opening quote", "settings { title = x\" }", "Line 1: error parsing token '\"'", "found 'x' where '\"' is expected"},
    {"bool neither true nor false", "effect ( \"stencil_status\" ) {\n\n scissor = yes }", "Line 3: ", "'yes' stands where true or false is expected for scissor"},
    {"missing ( after effect", "effect \"viewport\" ) { }", "Line 1: error parsing token '('", "found '\"' where '(' is expected"},
    {"unquoted type keyword", "effect ( viewport ) { }", "Line 1: error parsing token '\"'", "found 'viewport' where '\"' is expected"},
    {"missing )", "effect ( \"viewport\" { }", "Line 1: error parsing token ')'", "found '{' where ')' is expected"},
    {"missing {", "effect ( \"viewport\" )\n name = \"v\" }", "Line 2: error parsing token '{'", "found 'name' where '{' is expected"},
    {"CR LF counts once", "# c\r\nsettings {\r\n length = 5\r\n bogus = 1 }", "Line 4: Error while parsing settings", "'bogus' is not a key of settings"},
    // Sections.
    {"keyword matched as a prefix", "graphics { name = \"a\" }", "Line 1: error parsing token '{'", "found 's' where '{' is expected right after graphic"},
    {"key matched as a prefix", "settings { titles = \"x\" }", "Line 1: error parsing token '='", "found 's' where '=' is expected right after title"},
    {"number followed by letters", "settings {\n length = 12abc }", "Line 2: Error while parsing settings", "'12abc': an integer is expected for length"},
    {"upper-case section keyword", "Settings { }", "Line 1: No valid token found", "'Settings' is not a section of the script (did you mean settings?)"},
    {"stray text after blank lines", "\n\n  42", "Line 3: No valid token found", "found '42' where a section or '#' is expected"},
    {"unknown graphic key", "graphic { name = \"a\"\n colour = \"b\" }", "Line 2: Error while parsing resources", "'colour' is not a key of graphic"},
    {"unknown model key", "model { name = \"m\" texture = \"t\" }", "Line 1: Error while parsing resources", "'texture' is not a key of model"},
    // Curves.
    {"curve kind in upper case", televisionHead + "\"Linear\" ) { } }", "Line 2: Error while parsing curve type", "\"Linear\" is not a kind of curve: it is \"linear\" or \"spline\", in lower case"},
    {"keypoint without time", televisionHead + "\"linear\" ) {\n value = 1 } }", "Line 3: Error while parsing keypoints", "'value' is not a key of a curve (each keypoint is time = T value = V)"},
    {"time without value", televisionHead + "\"linear\" ) {\n time = 100\n time = 200 value = 1 } }",
     "Line 4: error parsing token 'value'", "found 'time' where 'value' is expected"},
    {"curve without (", "effect ( \"television\" ) { alpha = curve \"linear\" }", "Line 1: error parsing token '('", "found '\"' where '(' is expected"},
    // Declarations.
    {"header key after a type key", viewportHead + "\n width = 320\n layer = 2 }",
     "Line 3: Error while parsing viewport", "'layer' must come before the keys of viewport: name, begin, end, layer stand first"},
    {"unknown type with a key", "effect ( \"Viewport\" ) {\n name = \"v\"\n width = 3 }",
     "Line 3: Error while parsing resources", "\"Viewport\" is not an effect type (did you mean viewport?), so only name, begin, end and layer may stand in its declaration, not 'width'"},
    {"unknown type followed by a full stop", "effect ( \"Viewport\" ) { name = \"v\" }\n.",
     "Line 2: No valid token found", "found '.' where a section or '#' is expected"},
    {"integer key given a word", "effect ( \"metaballs\" ) {\n a = x }", "Line 2: Error while parsing metaballs", "'x': an integer is expected for a"},
    {"integer key given a decimal", "effect ( \"framebuffer_clear\" ) {\n depthValue = 0.5 }",
     "Line 2: Error while parsing framebuffer_clear", "'0.5': an integer is expected for depthValue, without a fraction"},
    {"error after earlier declarations", viewportHead + "}\n" + viewportHead + "bogus }",
     "Line 2: Error while parsing viewport", "'bogus' is not a key of viewport"},
    // Names and values that would leave an effect unusable are refused at the closing brace.
    {"texture never declared", "effect ( \"bitmap_standard\" ) {\n texture = \"logo\"\n\n}\n",
     "Line 4: Unknown texture 'logo'", "texture = \"logo\" on line 2: no graphic named 'logo' is declared before this effect"},
    {"texture declared only later",
     "effect ( \"bitmap_blur\" ) { texture = \"logo\" }\ngraphic { name = \"logo\" file = \"a.png\" }",
     "Line 1: Unknown texture 'logo'", "texture = \"logo\" on line 1: no graphic named 'logo' is declared before this effect"},
    {"texture key omitted", "effect ( \"particle_expansion\" ) { interval = 10 }", "Line 1: Unknown texture ''", "texture is left out, so it is \"\": no graphic named '' is declared before this effect"},
    {"model never declared", "effect ( \"scene_standard\" ) {\n model = \"ship\" }", "Line 2: Unknown model 'ship'", "model = \"ship\" on line 2: no model named 'ship' is declared before this effect"},
    {"water quads above 64", waterHead + " numQuadsX = 65 numQuadsY = 8\n}", "Line 3: numQuadsX must be 2 to 64", "numQuadsX = 65 on line 2"},
    {"water quads below 2", waterHead + " numQuadsX = 8 numQuadsY = 1 }", "Line 2: numQuadsY must be 2 to 64", "numQuadsY = 1 on line 2"},
    {"standard mesh without quads",
     "effect ( \"distortion_standard\" ) { textureSizeX = 8 textureSizeY = 8 numQuadsX = 4 numQuadsY = 0 }",
     "Line 1: numQuadsY must be 1 to 256", "numQuadsY = 0 on line 1"},
    {"pixelize without cells",
     "effect ( \"distortion_pixelize\" ) { textureSizeX = 8 textureSizeY = 8 meshSizeX = -3 meshSizeY = 4 }",
     "Line 1: meshSizeX must be 1 to 256", "meshSizeX = -3 on line 1"},
    {"capture size of zero", "effect ( \"blur_radial\" ) { textureSizeX = 8 textureSizeY = 0 }",
     "Line 1: textureSizeY must be 1 to 8192", "textureSizeY = 0 on line 1"},
    {"capture size omitted", "effect ( \"fade_crossfade\" ) { alpha = 1 }", "Line 1: textureSizeX must be 1 to 8192", "textureSizeX is left out, so it is 0"},
    // Bounds no real production comes near: beyond them a frame takes unbounded memory or time.
    {"capture side above the cap", "effect ( \"blur_standard\" ) { textureSizeX = 8193\n textureSizeY = 8 }",
     "Line 2: textureSizeX must be 1 to 8192", "textureSizeX = 8193 on line 1"},
    {"standard mesh above the cap",
     "effect ( \"distortion_standard\" ) { textureSizeX = 8 textureSizeY = 8 numQuadsX = 1000000 numQuadsY = 4\n}",
     "Line 2: numQuadsX must be 1 to 256", "numQuadsX = 1000000 on line 1"},
    {"pixelize cells above the cap",
     "effect ( \"distortion_pixelize\" ) { textureSizeX = 8 textureSizeY = 8 meshSizeX = 4 meshSizeY = 257 }",
     "Line 1: meshSizeY must be 1 to 256", "meshSizeY = 257 on line 1"},
    // Numbers past the 32-bit range are refused where they stand, not wrapped.
    {"capture side past 32 bits", "effect ( \"blur_radial\" ) {\n textureSizeX = 99999999999999999999 }",
     "Line 2: number 99999999999999999999 does not fit in 32 bits", "textureSizeX takes an integer from -2147483648 to 2147483647"},
    {"one past the largest int", "settings { length = 2147483648 }", "Line 1: number 2147483648 does not fit in 32 bits", "length takes an integer from -2147483648 to 2147483647"},
    {"one below the smallest int", "settings {\n start = -2147483649 }",
     "Line 2: number -2147483649 does not fit in 32 bits", "start takes an integer from -2147483648 to 2147483647"},
    {"keypoint time past 32 bits", televisionHead + "\"linear\" ) {\n time = 4294967296 value = 1 } }",
     "Line 3: number 4294967296 does not fit in 32 bits", "time takes an integer from -2147483648 to 2147483647"},
    // Mistakes a newcomer makes, each told by its token and what was expected.
    {"misspelt key", bitmapHead + "\n anglez = 30 }", "Line 2: Error while parsing bitmap_standard", "'anglez' is not a key of bitmap_standard (did you mean angleZ?)"},
    {"integer with a unit", "effect ( \"fade_crossfade\" ) {\n textureSizeX = 512px }",
     "Line 2: Error while parsing fade_crossfade", "'512px': an integer is expected for textureSizeX"},
    {"begin with a fraction", "effect ( \"fade_crossfade\" ) {\n begin = 4000.5 alpha = 1 }",
     "Line 2: Error while parsing fade_crossfade", "'4000.5': an integer is expected for begin, without a fraction"},
    {"misspelt type", "effect ( \"fade_crossfader\" ) { name = \"x\"\n alpha = 1 }", "Line 2: Error while parsing resources", "\"fade_crossfader\" is not an effect type (did you mean fade_crossfade?), so only name, begin, end and layer may stand in its declaration, not 'alpha'"},
    {"misspelt type with a number at fault", "effect ( \"fade_crossfader\" ) { begin = 10s }",
     "Line 1: Error while parsing resources", "'10s': an integer is expected for begin"},
    {"missing closing brace before the next effect", viewportHead + "width = 3\n" + viewportHead + "}",
     "Line 2: Error while parsing viewport", "'effect' starts a new section, but a '}' is missing before it"},
    {"missing closing brace at the end", "settings { title = \"x\"\n", "Line 2: Unexpected end of file", "the file ends inside the settings block that opens on line 1: a '}' is missing"},
    {"header key written twice after a type key", viewportHead + "width = 3\n name = \"w\" }",
     "Line 2: Error while parsing viewport", "'name' must come before the keys of viewport: name, begin, end, layer stand first"},
    {"colour with two values", "effect ( \"fade_standard\" ) {\n fadeColor = ( 1, 0 ) }", "Line 2: error parsing token ','", "found ')' where ',' is expected"},
    {"colour with four values", "effect ( \"fade_standard\" ) {\n fadeColor = ( 1, 0, 0, 1 ) }",
     "Line 2: error parsing token ')'", "found ',' where ')' is expected"},
    {"colour without parentheses", "effect ( \"fade_standard\" ) {\n fadeColor = 1, 0, 0 }", "Line 2: error parsing token '('", "found '1' where '(' is expected"},
    {"string without its closing quote", "graphic { name = \"logo }\n", "Line 2: Unexpected end of file", "the string that opens on line 1 has no closing quote"},
    {"number too large for an int", "settings {\n length = 3000000000 }", "Line 2: number 3000000000 does not fit in 32 bits", "length takes an integer from -2147483648 to 2147483647"},
    {"misspelt settings key", "settings { lenght = 5 }", "Line 1: Error while parsing settings", "'lenght' is not a key of settings (did you mean length?)"},
    {"misspelt graphic key", "graphic { name = \"a\" fiel = \"b\" }", "Line 1: Error while parsing resources", "'fiel' is not a key of graphic (did you mean file?)"},
    {"misspelt model key", "model { name = \"m\" texturePath = \"t\" }", "Line 1: Error while parsing resources", "'texturePath' is not a key of model (did you mean texturesPath?)"},
    {"misspelt section", "grafic { }", "Line 1: No valid token found", "'grafic' is not a section of the script (did you mean graphic?)"},
    {"section in capitals", "Effect ( \"viewport\" ) { }", "Line 1: No valid token found", "'Effect' is not a section of the script (did you mean effect?)"},
    {"bool in capitals", "effect ( \"scene_standard\" ) {\n lighting = True }", "Line 2: ", "'True' stands where true or false is expected for lighting"},
    {"float with an exponent", "effect ( \"blur_motion\" ) { newAlpha = 1e-3 }", "Line 1: Error while parsing blur_motion", "'1e-3': a number is expected for newAlpha"},
    {"param given a string", "effect ( \"television\" ) { alpha = \"0.5\" }", "Line 1: Error while parsing television", "'\"': a number is expected for alpha, not a string"},
    {"texture name without quotes", "effect ( \"bitmap_standard\" ) { texture = logo }", "Line 1: error parsing token '\"'", "found 'logo' where '\"' is expected"},
    {"curve kind misspelt", televisionHead + "\"splin\" ) { } }", "Line 2: Error while parsing curve type", "\"splin\" is not a kind of curve: it is \"linear\" or \"spline\", in lower case"},
    {"keypoint value with a fraction in time", televisionHead + "\"linear\" ) {\n time = 10.5 value = 1 } }",
     "Line 3: error parsing token 'value'", "'10.5': an integer is expected for time, without a fraction"},
    {"keypoints with a comma", televisionHead + "\"linear\" ) {\n time = 0 value = 1, time = 5 value = 2 } }",
     "Line 3: Error while parsing keypoints", "'1,': a number is expected for value"},
    {"equals sign missing after a key", "effect ( \"viewport\" ) {\n width 320 }", "Line 2: error parsing token '='", "found '320' where '=' is expected"},
    {"semicolon after a value", "settings { length = 5; }", "Line 1: Error while parsing settings", "'5;': an integer is expected for length"},
    {"type keyword without quotes in braces", "effect { name = \"x\" }", "Line 1: error parsing token '('", "found '{' where '(' is expected"},
    {"texture misspelt", "graphic { name = \"logo\" file = \"a.png\" }\neffect ( \"bitmap_standard\" ) { texture = \"logos\" }",
     "Line 2: Unknown texture 'logos'", "texture = \"logos\" on line 2: no graphic named 'logos' is declared before this effect (did you mean logo?)"},
    // Musical time.
    {"beats without a bpm", "settings { length = 16b }", "Line 1: Error while parsing a time",
     "'16b' counts beats, but the settings give no bpm before this line"},
    {"rows before the bpm", "effect ( \"viewport\" ) {\n begin = 4r }\nsettings { bpm = 120 }", "Line 2: Error while parsing a time",
     "'4r' counts rows, but the settings give no bpm before this line"},
    {"bpm of zero", "settings {\n bpm = 0 }", "Line 2: Error while parsing settings", "bpm = 0: beats per minute are a number above 0"},
    {"no rows in a beat", "settings { rowsPerBeat = 0 }", "Line 1: Error while parsing settings", "rowsPerBeat = 0: a beat has 1 to 1024 rows"},
    {"beats past 32 bits", "settings { bpm = 60 length = 3000000b }", "Line 1: time 3000000b does not fit in 32 bits",
     "it comes to 3000000000 milliseconds"},
    {"repeat of nothing", televisionHead + "\"linear\" ) {\n time = 0 value = 1 repeat = 0 } }", "Line 3: Error while parsing keypoints",
     "repeat takes a period of 1 millisecond or more"},
    {"track without a bpm", "effect ( \"television\" ) {\n alpha = track ( \"fade\" ) }", "Line 2: Error while parsing a track",
     "track \"fade\" counts rows, but the settings give no bpm before this line"},
    {"track climbing out of the folder", "settings { bpm = 120 }\neffect ( \"television\" ) { alpha = track ( \"a/../../b\" ) }",
     "Line 2: Error while parsing a track", "track \"a/../../b\" would have its file outside the production's folder"},
};

// Runs ReportsTheLineAndTheMessageThenWhatIsWrong once for each entry of errorCases, under the
// prefix Messages.
INSTANTIATE_TEST_SUITE_P(Messages, ScriptErrorTest, testing::ValuesIn(errorCases));

TEST(ScriptParserTest, BlanksAndCommentsDeclareNothing)
{
    // Each literal becomes a std::string; empty input, blank lines with tabs, a lone comment and a
    // final line without a line feed must all parse without error.
    for (const std::string script : {"", " \n\t\n", "# only a comment", "settings { }\n# last line, no line feed"}) {
        ProductionScript parsed;
        EXPECT_EQ(parseError(script, parsed), "") << script;
        EXPECT_TRUE(parsed.graphics.empty());
        EXPECT_TRUE(parsed.models.empty());
        EXPECT_TRUE(parsed.effects.empty());
        // title is still empty, as nothing set it, even after an empty settings block.
        EXPECT_EQ(parsed.settings.title, "");
    }
}

// A key given again replaces its earlier value, within one block (length 1000, then 180000) and
// across blocks (title Sample, then Second), while a key given once, such as music, keeps its
// value. A '#' turns the rest of its line into a comment, even inside a block.
TEST(ScriptParserTest, ReadsSettingsKeyByKey)
{
    ProductionScript parsed;
    ASSERT_EQ(parseError("# intro\n"
                         "settings { title = \"Sample\" music = \"data/music/theme.mp3\" length = 1000 # note\n"
                         " length = 180000 start = -250 }\n"
                         "settings { title = \"Second\" }",
                         parsed),
              "");
    EXPECT_EQ(parsed.settings.title, "Second");
    EXPECT_EQ(parsed.settings.music, "data/music/theme.mp3");
    EXPECT_EQ(parsed.settings.length, 180000);
    EXPECT_EQ(parsed.settings.start, -250);
}

// Every graphic is stored in script order, even without a name or under a name already used, and
// the keys inside a block may come in any order.
TEST(ScriptParserTest, ResourcesAreStoredAtTheirClosingBraceInScriptOrder)
{
    ProductionScript parsed;
    ASSERT_EQ(parseError("graphic { name = \"logo\" file = \"first.jpg\" }\n"
                         "graphic { file = \"unnamed.png\" }\n"
                         "graphic { file = \"second.jpg\" name = \"logo\" }\n"
                         "model { name = \"ship\" file = \"data/ship.3ds\" texturesPath = \"data/maps\" }",
                         parsed),
              "");
    ASSERT_EQ(parsed.graphics.size(), 3u);
    EXPECT_EQ(parsed.graphics[0].name, "logo");
    EXPECT_EQ(parsed.graphics[0].file, "first.jpg");
    // An unnamed graphic is kept with an empty name rather than dropped.
    EXPECT_EQ(parsed.graphics[1].name, "");
    EXPECT_EQ(parsed.graphics[1].file, "unnamed.png");
    // The repeated name is a separate, later entry; the first logo entry stays as it was.
    EXPECT_EQ(parsed.graphics[2].name, "logo");
    EXPECT_EQ(parsed.graphics[2].file, "second.jpg");
    ASSERT_EQ(parsed.models.size(), 1u);
    EXPECT_EQ(parsed.models[0].name, "ship");
    EXPECT_EQ(parsed.models[0].file, "data/ship.3ds");
    EXPECT_EQ(parsed.models[0].texturesPath, "data/maps");
}

// Names refer to the declaration in force where the effect closed, so a graphic declared
// again later under the same name does not change what an earlier effect shows.
TEST(ScriptParserTest, EffectsKeepTheirOrderTimingValuesAndLines)
{
    // The viewport followed by a full stop is not stored, so four effect declarations give three
    // effects.
    ProductionScript parsed;
    ASSERT_EQ(parseError("graphic { name = \"logo\" file = \"first.jpg\" }\n"
                         "model { name = \"ship\" file = \"ship.3ds\" }\n"
                         "effect ( \"bitmap_standard\" ) { name = \"b\" begin = 10 end = 20 layer = 3\n"
                         "  texture = \"logo\" x = 1.5\n"
                         "}\n"
                         "graphic { name = \"logo\" file = \"second.jpg\" }\n"
                         "effect ( \"viewport\" ) { name = \"off\" width = 1 } .\n"
                         "effect ( \"scene_standard\" ) { name = \"a\" model = \"ship\" lighting = true }\n"
                         "effect ( \"particle_expansion\" ) { name = \"p\" texture = \"logo\" }",
                         parsed),
              "");
    ASSERT_EQ(parsed.effects.size(), 3u);
    const EffectDeclaration& bitmap = parsed.effects[0];
    EXPECT_EQ(bitmap.type, findEffectType("bitmap_standard"));
    EXPECT_EQ(bitmap.name, "b");
    EXPECT_EQ(bitmap.begin, 10);
    EXPECT_EQ(bitmap.end, 20);
    EXPECT_EQ(bitmap.layer, 3);
    // closingBraceLine is the line of the '}' that ends the declaration, here 5, not the line the
    // effect opens on.
    EXPECT_EQ(bitmap.closingBraceLine, 5);
    EXPECT_EQ(bitmap.values.texture("texture").name, "logo");
    // declaration indexes parsed.graphics: 0 is first.jpg, the logo in force when this effect
    // closed.
    EXPECT_EQ(bitmap.values.texture("texture").declaration, 0u);
    // A constant param reads the same at any time, so valueAt(0) gives 1.5.
    EXPECT_EQ(bitmap.values.param("x").valueAt(0), 1.5f);

    const EffectDeclaration& scene = parsed.effects[1];
    EXPECT_EQ(scene.type, findEffectType("scene_standard"));
    EXPECT_EQ(scene.name, "a");
    EXPECT_EQ(scene.closingBraceLine, 8);
    EXPECT_EQ(scene.values.model("model").declaration, 0u);
    EXPECT_TRUE(scene.values.flag("lighting"));
    // A flag left out of the declaration reads false.
    EXPECT_FALSE(scene.values.flag("wireframe"));

    EXPECT_EQ(parsed.effects[2].name, "p");
    EXPECT_EQ(parsed.effects[2].closingBraceLine, 9);
    // This effect closes after the second logo graphic, so its texture refers to index 1,
    // second.jpg.
    EXPECT_EQ(parsed.effects[2].values.texture("texture").declaration, 1u);
}

TEST(ScriptParserTest, AnErrorKeepsWhatWasStoredBeforeIt)
{
    ProductionScript parsed;
    EXPECT_EQ(firstLine(parseError("graphic { name = \"kept\" file = \"k.png\" }\n"
                                   "settings { title = \"t\" length = 5 bogus = 1 }",
                                   parsed)),
              "Line 2: Error while parsing settings");
    ASSERT_EQ(parsed.graphics.size(), 1u);
    EXPECT_EQ(parsed.graphics[0].name, "kept");
    // Settings keys read before the faulty one stay in parsed even though their block never
    // closed.
    EXPECT_EQ(parsed.settings.title, "t");
    EXPECT_EQ(parsed.settings.length, 5);

    // A graphic is stored only at its closing brace, so one whose block fails on a key never
    // reaches graphics.
    ProductionScript half;
    EXPECT_NE(parseError("graphic { name = \"lost\" file = \"l.png\" bogus }", half), "");
    EXPECT_TRUE(half.graphics.empty());
}

} // namespace
