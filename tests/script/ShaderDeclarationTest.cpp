/*
 * Parses whole scripts that declare a shader_standard effect and checks how its declared values
 * come out. Keys such as file, blend and channel0 to channel2 are stored as text or channel names.
 * Any other word becomes a uniform whose components are constants or curves, and each uniform
 * records its line. The failure table checks the first line of each ScriptError and a fragment of
 * its second line.
 */
#include <gtest/gtest.h>

#include <string>

#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ProductionScript.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "support/ScriptErrorText.h"

namespace {

// Parses into a fresh script with the types from effectTypes(). Any ScriptError propagates to the
// caller.
ProductionScript parsed(const std::string& text)
{
    ProductionScript script;
    ScriptParser(effectTypes()).parse(text, script);
    return script;
}

TEST(ShaderDeclaration, OtherWordsSetUniformsWithConstantsCurvesAndVectors)
{
    const ProductionScript script = parsed("graphic { name = \"logo\" file = \"logo.png\" }\n"
                                           "effect ( \"shader_standard\" ) { name = \"s\" begin = 0 end = 9 layer = 1\n"
                                           "  file = \"a.glsl\" channel0 = \"logo\" channel1 = \"screen\" blend = \"add\"\n"
                                           "  fileScale = 2\n"
                                           "  tint = ( 1, curve ( \"linear\" ) { time = 0 value = 0 time = 9 value = 1 }, 0.5 )\n"
                                           "  # a comment\n"
                                           "  fileScale = 3\n"
                                           "}\n");
    ASSERT_EQ(script.effects.size(), 1u);
    const DeclaredValues& values = script.effects[0].values;
    EXPECT_EQ(values.text("file"), "a.glsl");
    EXPECT_EQ(values.text("blend"), "add");
    EXPECT_EQ(values.channel("channel0").name, "logo");
    EXPECT_EQ(values.channel("channel1").name, "screen");
    // An unset channel reads back with an empty name rather than failing.
    EXPECT_EQ(values.channel("channel2").name, "");
    // A channel of "screen" or none is no texture reference.
    EXPECT_EQ(values.references(ValueKind::TextureName).size(), 1u);
    ASSERT_EQ(values.uniforms().size(), 2u);
    // A word that begins with a key is a uniform of its own; the last setting counts.
    EXPECT_EQ(values.uniforms()[0].name, "fileScale");
    EXPECT_EQ(values.uniforms()[0].components, std::vector<Param>{Param::constant(3.0f)});
    EXPECT_EQ(values.uniforms()[1].name, "tint");
    ASSERT_EQ(values.uniforms()[1].components.size(), 3u);
    EXPECT_FALSE(values.uniforms()[1].components[1].isConstant);
    EXPECT_EQ(values.uniforms()[1].line, 5);
}

TEST(ShaderDeclaration, MalformedUniformValuesAndUnknownChannelTexturesFail)
{
    const std::string head = "effect ( \"shader_standard\" ) { name = \"s\" begin = 0 end = 9 layer = 1\n";
    const struct {
        std::string body;
        std::string message;
        std::string detail;
    } cases[] = {
        {"tint = ( 1, 2 \n}", "Line 3: error parsing token ')'", "found '}' where ')' is expected"},
        {"tint 1 }", "Line 2: error parsing token '='", "found '1' where '=' is expected"},
        {"channel2 = \"nothing\" }", "Line 2: Unknown texture 'nothing'", "no graphic named 'nothing'"},
        {"= 1 }", "Line 2: Error while parsing shader_standard", "'='"},
    };
    for (const auto& c : cases) {
        try {
            parsed(head + c.body);
            ADD_FAILURE() << c.body << " parsed";
        } catch (const ScriptError& error) {
            EXPECT_EQ(firstLine(error.what()), c.message) << c.body;
            EXPECT_NE(secondLine(error.what()).find(c.detail), std::string::npos) << error.what();
        }
    }
}

} // namespace
