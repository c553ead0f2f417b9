/*
 * Checks ResourceBudget's limits on a parsed script: render-texture memory, effects drawn at one
 * moment, and counts of graphic, model and effect declarations. Scripts repeat one declaration
 * with N replaced by the copy's index. Later tests add pictures to the same memory account, derive
 * the limit from RunOptions, and share a texture among graphics of one file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/player/Production.h"
#include "demo/load/ResourceBudget.h"
#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ScriptParser.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"

namespace {

const char* const settings = "settings { title = \"t\" music = \"\" length = 1000 start = 0 }\n";

// The script with `line` appended `times` times, N in it standing for the count.
std::string repeated(const std::string& line, int times)
{
    std::string script = settings;
    for (int i = 0; i < times; ++i) {
        std::string copy = line;
        // Searching again from one past the replaced N cannot stop inside the inserted digits,
        // which hold no N. With index 12, "f" then N becomes "f12".
        for (std::size_t at = copy.find('N'); at != std::string::npos; at = copy.find('N', at + 1)) {
            copy.replace(at, 1, std::to_string(i));
        }
        script += copy;
    }
    return script;
}

std::string crossfades(int side)
{
    // Begin and end are both 50N, so each copy is a one-moment span at its own time: index 3 gives
    // 503. The copies never overlap, and only their memory counts.
    return "effect ( \"fade_crossfade\" ) { name = \"fN\" begin = 50N end = 50N layer = 1 alpha = 1 textureSizeX = " +
           std::to_string(side) + " textureSizeY = " + std::to_string(side) + " }\n";
}

const std::string fire = "effect ( \"fire\" ) { name = \"fireN\" begin = 0 end = 10 layer = 1 interval = 5 }\n";
// Spans include both ends: one that begins where another ends is drawn with it at that moment.
const std::string touching = "effect ( \"fire\" ) { name = \"late\" begin = 10 end = 20 layer = 1 interval = 5 }\n";
const std::string graphic = "graphic { name = \"gN\" file = \"same.png\" }\n";
const std::string model = "model { name = \"mN\" file = \"m.3ds\" texturesPath = \"\" }\n";

struct BudgetCase {
    const char* label;
    std::string script;
    std::vector<std::string> problems; // each the start of one line, in order
};

void PrintTo(const BudgetCase& item, std::ostream* out)
{
    *out << item.label;
}

// A limit of 1 GB, which 64 MB of pixels with the driver's copy fill at 128 MB.
constexpr std::uint64_t Limit = 1024ull << 20;

class ScriptBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ScriptBudget, NamesEachLimitPassedAndByHowMuch)
{
    ResourceLimits limits;
    limits.textureMemory = Limit;
    ResourceBudget budget(limits);
    const std::vector<std::string> problems = budget.checkScript(ScriptParser(effectTypes()).parse(GetParam().script));
    // Problems are matched by prefix, with rfind at position 0, so an expected entry may stop
    // short of the full message. On a count mismatch the first problem is printed.
    ASSERT_EQ(problems.size(), GetParam().problems.size()) << (problems.empty() ? "" : problems.front());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].rfind(GetParam().problems[i], 0), 0u) << problems[i];
    }
}

// A 4096 crossfade counts 128 MB. Eight fill 1024 MB exactly, and nine need 1152, which is 128
// over. At 8192 each counts 512 MB, so five need 2560. Fire copies all span 0 to 10, so 65 overlap
// at 0 ms. The 10001 fires each sit at their own moment, so only the declaration count is passed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptBudget,
    ::testing::Values(
        BudgetCase{"within_every_limit", repeated(crossfades(4096), 8) + repeated(fire, 64) +
                                             repeated(graphic, 1000) + repeated(model, 1000),
                   {}},
        BudgetCase{"capture_textures_past_the_limit", repeated(crossfades(4096), 9),
                   {"the render textures of 9 effects need 1152 MB of memory, 128 MB more than the limit of 1024 MB"}},
        // Every declaration makes its effect, whether or not a later one of its name replaces it.
        BudgetCase{"replaced_capture_effects_count_too",
                   repeated("effect ( \"fade_crossfade\" ) { name = \"same\" begin = 0 end = 1 layer = 1 alpha = 1 "
                            "textureSizeX = 8192 textureSizeY = 8192 }\n",
                            5),
                   {"the render textures of 5 effects need 2560 MB"}},
        BudgetCase{"65_effects_at_once", repeated(fire, 65), {"65 effects at once at 0 ms, 1 more than the 64"}},
        BudgetCase{"spans_that_touch_overlap", repeated(fire, 64) + touching,
                   {"65 effects at once at 10 ms, 1 more than the 64"}},
        BudgetCase{"1001_graphics", repeated(graphic, 1001), {"1001 graphic declarations, 1 more than the 1000"}},
        BudgetCase{"1001_models", repeated(model, 1001), {"1001 model declarations, 1 more than the 1000"}},
        BudgetCase{"10001_effects", repeated("effect ( \"fire\" ) { name = \"fireN\" begin = N end = N layer = 1 "
                                             "interval = 5 }\n",
                                             10001),
                   {"10001 effect declarations, 1 more than the 10000"}}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.label); });

// Pictures come after the script's render textures, on the same account.
TEST(ResourceBudget, PicturesAddToTheRenderTextures)
{
    ResourceLimits limits;
    limits.textureMemory = Limit;
    ResourceBudget budget(limits);
    // Seven crossfades take 896 MB. A 4096 x 4096 picture adds 128 MB, reaching exactly 1024 MB
    // with no message. A further 1 x 1 picture passes the limit, though the total still reads 1024
    // MB.
    EXPECT_TRUE(budget.checkScript(ScriptParser(effectTypes()).parse(repeated(crossfades(4096), 7))).empty());
    EXPECT_EQ(budget.takePicture("a.png", 4096, 4096), "");
    EXPECT_EQ(budget.takePicture("b.png", 1, 1).rfind("the textures up to 'b.png' (1 x 1) need 1024 MB", 0), 0u);
}

TEST(ResourceBudget, DefaultsToHalfTheMachineAndTheCommandLineRaisesIt)
{
    RunOptions options;
    const std::uint64_t half = resourceLimits(options).textureMemory;
    EXPECT_GT(half, 0u);
    // An explicit value replaces the default with no cap. Megabytes become bytes by a shift of 20,
    // so 2^30 MB is 2^50 bytes.
    options.textureMemoryMegabytes = 1u << 30;
    EXPECT_EQ(resourceLimits(options).textureMemory, (std::uint64_t{1} << 30) << 20);
}

// Many names for one file: one picture to read, decode and upload.
TEST(ResourceBudget, TexturesOfOneFileAreDeclaredSharingOnePicture)
{
    useHeadlessDisplay();
    GLTestContext context(8, 8);
    const ProductionScript script =
        ScriptParser(effectTypes()).parse(repeated(graphic, 3) + "graphic { name = \"x\" file = \"other.png\" }\n");
    const DeclaredObjects objects = declareResources(script);
    // There is one texture object per declaration. The three that name same.png share one GL name,
    // so uploading through the second sets it for the first and third. The other.png texture,
    // never uploaded, stays at 0.
    ASSERT_EQ(objects.textures.size(), 4u);
    objects.textures[1]->upload(DecodedPicture{1, 1, 3, {1, 2, 3}});
    const std::uint32_t shared = objects.textures[1]->glName();
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(objects.textures[0]->glName(), shared);
    EXPECT_EQ(objects.textures[2]->glName(), shared);
    EXPECT_EQ(objects.textures[3]->glName(), 0u);
}

} // namespace
