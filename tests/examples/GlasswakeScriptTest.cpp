// The bundled example's script, and the reading of it that the tests count effects with.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "examples/ExampleScript.h"
#include "support/TempDirectory.h"

namespace {

TEST(ScriptReading, SwitchedOffAndReplacedEffectsDoNotCount)
{
    // Trace: the commented line yields no tokens. Television "a" (begin 5) replaces viewport "a",
    // and the full stop switches scissor "off" off. Metaballs "never" enters even though begin 9
    // comes after end 8, and sequence "last" enters without a trailing newline. Three names
    // remain.
    const std::string script = "# effect ( \"fire\" ) { name = \"commented\" }\n"
                               "effect ( \"viewport\" ) { name = \"a\" begin = 0 end = 10 layer = 1 width = 4 }\n"
                               "effect ( \"scissor\" ) { name = \"off\" begin = 0 end = 10 x = 0 } .\n"
                               "effect ( \"television\" ) { name = \"a\" begin = 5 end = 9 alpha = curve ( \"linear\" )"
                               " { time = 0 value = 0.5 } }\n"
                               "effect ( \"metaballs\" ) { name = \"never\" begin = 9 end = 8 a = 0 }\n"
                               "effect ( \"sequence\" ) { name = \"last\" begin = 1 end = 1 }";
    const std::map<std::string, Declaration> effects = enteredEffects(script);
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects.at("a").type, "television");
    EXPECT_EQ(effects.at("a").begin, 5);
    EXPECT_EQ(effects.at("never").end, 8);
    EXPECT_EQ(effects.at("last").type, "sequence");
}

TEST(GlasswakeScript, UsesAllTwentyTwoEffectTypes)
{
    const std::set<std::string> allTypes = {
        "framebuffer_clear", "viewport",           "scissor",          "stencil_status",      "fade_standard",
        "fade_crossfade",    "bitmap_standard",    "bitmap_blur",      "blur_standard",       "blur_radial",
        "blur_motion",       "distortion_pixelize", "distortion_standard", "distortion_water", "scene_standard",
        "metaballs",         "fire",               "particle_expansion", "abstract01",         "television",
        "sequence",          "shader_standard"};
    // Guards the list itself: a repeated type name would collapse in the set and leave fewer than
    // 22.
    ASSERT_EQ(allTypes.size(), 22u);

    // Counted only when the effect can be drawn: its window is not empty.
    std::set<std::string> used;
    for (const auto& [name, effect] : enteredEffects(readFileText(example / "script.txt"))) {
        // Begin equal to end still counts. Because names key the map, only the last declaration of
        // each name contributes its type.
        if (effect.begin <= effect.end) {
            used.insert(effect.type);
        }
    }
    EXPECT_EQ(used, allTypes);
}

} // namespace
