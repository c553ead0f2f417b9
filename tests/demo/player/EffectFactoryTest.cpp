/*
 * Checks that each script effect type is built from its declaration into a working effect, and
 * that a reload remakes only the types that carry state. everyType parses one declaration per
 * type, using keysWithin for values each type accepts. Each test reads the fixture's stage, or,
 * for the reload test, builds declarations straight from the type table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "demo/player/EffectFactory.h"
#include "effects/EffectDescriptors.h"
#include "effects/EffectFixture.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

// Integers inside their key's range, so that every type makes a working effect; the other keys
// keep their defaults.
std::string keysWithin(const EffectType& type)
{
    std::string text;
    for (const KeySpec& spec : type.keys) {
        const std::string key(spec.key);
        if (spec.kind == ValueKind::Int) {
            // Clamping 2 into the key's range gives a legal value: a range of 0 to 1 gives 1, 5 to
            // 10 gives 5, and 0 to 100 gives 2.
            text += key + " = " + std::to_string(std::clamp(2, spec.min, spec.max)) + " ";
        } else if (spec.kind == ValueKind::TextureName || spec.kind == ValueKind::Channel) {
            text += key + " = \"logo\" ";
        } else if (spec.kind == ValueKind::Text) {
            // blend only takes none, alpha, add or multiply, as the shader test's message shows,
            // so it gets "alpha"; any other text key gets a shader file name.
            text += key + (key == "blend" ? " = \"alpha\" " : " = \"shader.glsl\" ");
        } else if (spec.kind == ValueKind::ModelName) {
            text += key + " = \"ship\" ";
        }
    }
    return text;
}

// One declaration of every type the script knows, in effectTypes() order.
ProductionScript everyType()
{
    // The graphic and model declared here carry the names "logo" and "ship" that keysWithin writes
    // into texture, channel and model keys.
    std::string script = "graphic { name = \"logo\" file = \"logo.png\" }\n"
                         "model { name = \"ship\" file = \"ship.3ds\" }\n";
    for (const EffectType& type : effectTypes()) {
        script += "effect ( \"" + std::string(type.keyword) + "\" ) { name = \"" + std::string(type.keyword) +
                  "\" begin = 100 end = 200 layer = 7 " + keysWithin(type) + "}\n";
    }
    return ScriptParser(effectTypes()).parse(script);
}

using EffectFactory = EffectTest;

TEST_F(EffectFactory, EveryTypeBuildsAnEffectUnderItsKeyword)
{
    const ProductionScript script = everyType();
    ASSERT_EQ(script.effects.size(), effectTypes().size());
    // One declared texture and one declared model, both null, so a build can resolve the names
    // without loading anything; only the common fields are checked.
    Texture* const texture = nullptr;
    Model* const model = nullptr;
    const DeclaredResources resources{{&texture, 1}, {&model, 1}};
    for (const EffectDeclaration& declaration : script.effects) {
        const std::string_view keyword = declaration.type->keyword;
        SCOPED_TRACE(std::string(keyword));
        const std::unique_ptr<Effect> effect = buildEffect(declaration, stage, resources);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->type, keyword);
        EXPECT_EQ(effect->name, keyword);
        EXPECT_EQ(effect->stage, &stage);
        EXPECT_EQ(effect->begin, 100);
        EXPECT_EQ(effect->end, 200);
        EXPECT_EQ(effect->layer, 7);
    }
}

TEST_F(EffectFactory, ShaderDeclarationsNeedAFileAndAKnownBlend)
{
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"blend = \"add\"", "Line 2: shader_standard needs a file"},
        {"file = \"a.glsl\" blend = \"screen\"", "Line 2: blend must be none, alpha, add or multiply, not 'screen'"},
    };
    for (const auto& c : cases) {
        const ProductionScript script =
            ScriptParser(effectTypes()).parse("effect ( \"shader_standard\" ) { name = \"s\" begin = 0 end = 1 layer = 0\n" + c.body + " }");
        try {
            // A shader declaration names no graphic or model, so no resources are given.
            buildEffect(script.effects.at(0), stage, {});
            // Reached only if buildEffect threw nothing.
            ADD_FAILURE() << c.body << " built";
        } catch (const ScriptError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(EffectFactoryReload, MakesAgainExactlyTheTypesThatCarryState)
{
    const std::set<std::string_view> stateful = {"distortion_standard", "distortion_water", "blur_motion",
                                                 "metaballs",           "fire",             "particle_expansion"};
    for (const EffectType& type : effectTypes()) {
        // Declared values hold each key's default, so only the type can decide the answer.
        const EffectDeclaration declaration{&type, "e", 0, 0, 0, DeclaredValues(type.keys)};
        // The six listed types must be made again on reload; every other type may be reused as it
        // is.
        EXPECT_EQ(reusableAcrossReload(declaration), !stateful.contains(type.keyword)) << type.keyword;
    }
}

} // namespace
