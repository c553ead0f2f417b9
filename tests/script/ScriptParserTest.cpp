#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

// The error text of parsing script into parsed, or "" when it parses.
std::string parseError(const std::string& script, ProductionScript& parsed)
{
    try {
        ScriptParser().parse(script, parsed);
    } catch (const ScriptError& error) {
        return error.what();
    }
    return "";
}

std::string parseError(const std::string& script)
{
    ProductionScript parsed;
    return parseError(script, parsed);
}

struct ErrorCase {
    const char* what;
    std::string script;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.what;
}

class ScriptErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrorTest, ReportsTheLineAndTheMessage)
{
    EXPECT_EQ(parseError(GetParam().script), GetParam().message) << GetParam().script;
}

const std::string viewportHead = "effect ( \"viewport\" ) { name = \"v\" begin = 0 end = 10 layer = 1 ";
const std::string televisionHead = "effect ( \"television\" ) {\n alpha = curve ( ";
const std::string waterHead = "effect ( \"distortion_water\" ) { textureSizeX = 64 textureSizeY = 64\n";

const ErrorCase errorCases[] = {
    // The tokenizer's own messages.
    {"end inside a block", "settings {", "Line 1: Unexpected end of file"},
    {"end after a final line feed", "settings {\n title = \"x\"\n", "Line 3: Unexpected end of file"},
    {"unterminated string", "settings { title = \"open\n\nstill", "Line 3: Unexpected end of file"},
    {"missing equals sign", "settings {\n title \"x\" }", "Line 2: error parsing token '='"},
    {"missing opening quote", "settings { title = x\" }", "Line 1: error parsing token '\"'"},
    {"bool neither true nor false", "effect ( \"stencil_status\" ) {\n\n scissor = yes }", "Line 3: "},
    {"missing ( after effect", "effect \"viewport\" ) { }", "Line 1: error parsing token '('"},
    {"unquoted type keyword", "effect ( viewport ) { }", "Line 1: error parsing token '\"'"},
    {"missing )", "effect ( \"viewport\" { }", "Line 1: error parsing token ')'"},
    {"missing {", "effect ( \"viewport\" )\n name = \"v\" }", "Line 2: error parsing token '{'"},
    {"CR LF counts once", "# c\r\nsettings {\r\n length = 5\r\n bogus = 1 }", "Line 4: Error while parsing settings"},
    // Sections.
    {"keyword matched as a prefix", "graphics { name = \"a\" }", "Line 1: error parsing token '{'"},
    {"key matched as a prefix", "settings { titles = \"x\" }", "Line 1: error parsing token '='"},
    {"number followed by letters", "settings {\n length = 12abc }", "Line 2: Error while parsing settings"},
    {"upper-case section keyword", "Settings { }", "Line 1: No valid token found"},
    {"stray text after blank lines", "\n\n  42", "Line 3: No valid token found"},
    {"unknown graphic key", "graphic { name = \"a\"\n colour = \"b\" }", "Line 2: Error while parsing resources"},
    {"unknown model key", "model { name = \"m\" texture = \"t\" }", "Line 1: Error while parsing resources"},
    // Curves.
    {"curve kind in upper case", televisionHead + "\"Linear\" ) { } }", "Line 2: Error while parsing curve type"},
    {"keypoint without time", televisionHead + "\"linear\" ) {\n value = 1 } }", "Line 3: Error while parsing keypoints"},
    {"time without value", televisionHead + "\"linear\" ) {\n time = 100\n time = 200 value = 1 } }",
     "Line 4: error parsing token 'value'"},
    {"curve without (", "effect ( \"television\" ) { alpha = curve \"linear\" }", "Line 1: error parsing token '('"},
    // Declarations.
    {"header key after a type key", viewportHead + "\n width = 320\n layer = 2 }",
     "Line 3: Error while parsing viewport"},
    {"unknown type with a key", "effect ( \"Viewport\" ) {\n name = \"v\"\n width = 3 }",
     "Line 3: Error while parsing resources"},
    {"unknown type followed by a full stop", "effect ( \"Viewport\" ) { name = \"v\" }\n.",
     "Line 2: No valid token found"},
    {"integer key given a word", "effect ( \"metaballs\" ) {\n a = x }", "Line 2: Error while parsing metaballs"},
    {"integer key given a decimal", "effect ( \"framebuffer_clear\" ) {\n depthValue = 0.5 }",
     "Line 2: Error while parsing framebuffer_clear"},
    {"error after earlier declarations", viewportHead + "}\n" + viewportHead + "bogus }",
     "Line 2: Error while parsing viewport"},
    // Names and values that would leave an effect unusable are refused at the closing brace.
    {"texture never declared", "effect ( \"bitmap_standard\" ) {\n texture = \"logo\"\n\n}\n",
     "Line 4: Unknown texture 'logo'"},
    {"texture declared only later",
     "effect ( \"bitmap_blur\" ) { texture = \"logo\" }\ngraphic { name = \"logo\" file = \"a.png\" }",
     "Line 1: Unknown texture 'logo'"},
    {"texture key omitted", "effect ( \"particle_expansion\" ) { interval = 10 }", "Line 1: Unknown texture ''"},
    {"model never declared", "effect ( \"scene_standard\" ) {\n model = \"ship\" }", "Line 2: Unknown model 'ship'"},
    {"water quads above 64", waterHead + " numQuadsX = 65 numQuadsY = 8\n}", "Line 3: numQuadsX must be 2 to 64"},
    {"water quads below 2", waterHead + " numQuadsX = 8 numQuadsY = 1 }", "Line 2: numQuadsY must be 2 to 64"},
    {"standard mesh without quads",
     "effect ( \"distortion_standard\" ) { textureSizeX = 8 textureSizeY = 8 numQuadsX = 4 numQuadsY = 0 }",
     "Line 1: numQuadsY must be 1 to 256"},
    {"pixelize without cells",
     "effect ( \"distortion_pixelize\" ) { textureSizeX = 8 textureSizeY = 8 meshSizeX = -3 meshSizeY = 4 }",
     "Line 1: meshSizeX must be 1 to 256"},
    {"capture size of zero", "effect ( \"blur_radial\" ) { textureSizeX = 8 textureSizeY = 0 }",
     "Line 1: textureSizeY must be 1 to 8192"},
    {"capture size omitted", "effect ( \"fade_crossfade\" ) { alpha = 1 }", "Line 1: textureSizeX must be 1 to 8192"},
    // Bounds no real production comes near: beyond them a frame takes unbounded memory or time.
    {"capture side above the cap", "effect ( \"blur_standard\" ) { textureSizeX = 8193\n textureSizeY = 8 }",
     "Line 2: textureSizeX must be 1 to 8192"},
    {"standard mesh above the cap",
     "effect ( \"distortion_standard\" ) { textureSizeX = 8 textureSizeY = 8 numQuadsX = 1000000 numQuadsY = 4\n}",
     "Line 2: numQuadsX must be 1 to 256"},
    {"pixelize cells above the cap",
     "effect ( \"distortion_pixelize\" ) { textureSizeX = 8 textureSizeY = 8 meshSizeX = 4 meshSizeY = 257 }",
     "Line 1: meshSizeY must be 1 to 256"},
    // Numbers past the 32-bit range are refused where they stand, not wrapped.
    {"capture side past 32 bits", "effect ( \"blur_radial\" ) {\n textureSizeX = 99999999999999999999 }",
     "Line 2: number 99999999999999999999 does not fit in 32 bits"},
    {"one past the largest int", "settings { length = 2147483648 }", "Line 1: number 2147483648 does not fit in 32 bits"},
    {"one below the smallest int", "settings {\n start = -2147483649 }",
     "Line 2: number -2147483649 does not fit in 32 bits"},
    {"keypoint time past 32 bits", televisionHead + "\"linear\" ) {\n time = 4294967296 value = 1 } }",
     "Line 3: number 4294967296 does not fit in 32 bits"},
};

INSTANTIATE_TEST_SUITE_P(Messages, ScriptErrorTest, testing::ValuesIn(errorCases));

TEST(ScriptParserTest, BlanksAndCommentsDeclareNothing)
{
    for (const std::string script : {"", " \n\t\n", "# only a comment", "settings { }\n# last line, no line feed"}) {
        ProductionScript parsed;
        EXPECT_EQ(parseError(script, parsed), "") << script;
        EXPECT_TRUE(parsed.graphics.empty());
        EXPECT_TRUE(parsed.models.empty());
        EXPECT_TRUE(parsed.effects.empty());
        EXPECT_EQ(parsed.settings.title, "");
    }
}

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
    EXPECT_EQ(parsed.graphics[1].name, "");
    EXPECT_EQ(parsed.graphics[1].file, "unnamed.png");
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
    EXPECT_EQ(bitmap.closingBraceLine, 5);
    EXPECT_EQ(bitmap.values.texture("texture").name, "logo");
    EXPECT_EQ(bitmap.values.texture("texture").declaration, 0u);
    EXPECT_EQ(bitmap.values.param("x").valueAt(0), 1.5f);

    const EffectDeclaration& scene = parsed.effects[1];
    EXPECT_EQ(scene.type, findEffectType("scene_standard"));
    EXPECT_EQ(scene.name, "a");
    EXPECT_EQ(scene.closingBraceLine, 8);
    EXPECT_EQ(scene.values.model("model").declaration, 0u);
    EXPECT_TRUE(scene.values.flag("lighting"));
    EXPECT_FALSE(scene.values.flag("wireframe"));

    EXPECT_EQ(parsed.effects[2].name, "p");
    EXPECT_EQ(parsed.effects[2].closingBraceLine, 9);
    EXPECT_EQ(parsed.effects[2].values.texture("texture").declaration, 1u);
}

TEST(ScriptParserTest, AnErrorKeepsWhatWasStoredBeforeIt)
{
    ProductionScript parsed;
    EXPECT_EQ(parseError("graphic { name = \"kept\" file = \"k.png\" }\n"
                         "settings { title = \"t\" length = 5 bogus = 1 }",
                         parsed),
              "Line 2: Error while parsing settings");
    ASSERT_EQ(parsed.graphics.size(), 1u);
    EXPECT_EQ(parsed.graphics[0].name, "kept");
    EXPECT_EQ(parsed.settings.title, "t");
    EXPECT_EQ(parsed.settings.length, 5);

    ProductionScript half;
    EXPECT_NE(parseError("graphic { name = \"lost\" file = \"l.png\" bogus }", half), "");
    EXPECT_TRUE(half.graphics.empty());
}

} // namespace
