// --check as main runs it in the production folder; that its exit code and messages reach the
// user is shown by the runs of the program in tests/examples and tests/demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "demo/ProductionCheck.h"
#include "demo/RunOptions.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// Splits captured output into lines so a test can match one whole line rather than a substring.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A production folder of its own for each test.
class ProductionCheckTest : public testing::Test {
protected:
    void write(const std::string& relativePath, const std::string& content)
    {
        writeFileText(folder / relativePath, content);
    }

    // Runs checkProduction with default options inside this test's folder and captures its exit
    // code, standard output and standard error.
    ProgramResult check() const
    {
        return runInProcess(folder.path(), [] { return checkProduction(RunOptions{}); });
    }

    // gtest builds a new fixture for each test, so each test writes into its own folder.
    TempDirectory folder;
};

// logo is declared twice; the second declaration, data/logo2.png, is the one checked and counted,
// so 1 texture is reported.
const std::string resources = "settings { music = \"data/tune.ogg\" length = 1000 }\n"
                              "graphic { name = \"logo\" file = \"data/logo.png\" }\n"
                              "graphic { name = \"logo\" file = \"data/logo2.png\" }\n"
                              "model { name = \"ship\" file = \"data/ship.3ds\" texturesPath = \"data\" }\n";
// The full stop after the scene declaration keeps it out of the effects, so 2 are counted, while
// the model it names is still counted as declared.
const std::string effects =
    "effect ( \"bitmap_standard\" ) { name = \"b\" begin = 0 end = 100 layer = 1 texture = \"logo\" }\n"
    "effect ( \"blur_radial\" ) { name = \"blur\" begin = 0 end = 100 layer = 2 textureSizeX = 128 textureSizeY = 64 "
    "times = 4 }\n"
    "effect ( \"scene_standard\" ) { name = \"scene\" model = \"ship\" } .\n";

TEST_F(ProductionCheckTest, CountsWhatAReadableProductionDeclares)
{
    // --check decodes every file, so they must be real ones.
    write("script.txt", resources + effects);
    fs::create_directories(folder / "data");
    fs::copy_file(fs::path(DEMOPLAYER_SOURCE_DIR) / "tests/capture/data/silence_then_tone.ogg", folder / "data/tune.ogg");
    writeImage(folder / "data/logo2.png", 4, 4, 3, plain({1, 2, 3, 255}));
    writeModel(folder / "data/ship.3ds", {}, {"camera"});
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 1 textures, 1 models, 2 effects\n");
}

TEST_F(ProductionCheckTest, NamesEveryFileThatCannotBeRead)
{
    // No data file here is readable: the texture, the model and the music each fail, all three are
    // named on standard error, and nothing reaches standard output.
    write("script.txt", resources + effects);
    // Only data/logo.png exists, and as plain text; the check is expected to report logo2.png
    // regardless.
    write("data/logo.png", "only the replaced texture's file exists");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::string err = result.err;
    EXPECT_NE(err.find("texture 'logo' from 'data/logo2.png'"), std::string::npos) << err;
    EXPECT_NE(err.find("model 'ship' from 'data/ship.3ds'"), std::string::npos) << err;
    EXPECT_NE(err.find("music from 'data/tune.ogg'"), std::string::npos) << err;
}

TEST_F(ProductionCheckTest, PrintsAScriptErrorAloneOnItsLine)
{
    write("script.txt", resources + "\neffect ( \"viewport\" ) {\n  width = 3 layer = 1 }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    // The message must fill a line by itself, not merely appear inside one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Line 7: Error while parsing viewport"), lines.end())
        << result.err;
}

TEST_F(ProductionCheckTest, AProductionWithoutMusicIsValidAndSaysSo)
{
    // Without music the check still succeeds; the silent clock is noted on standard error only.
    write("script.txt", "settings { title = \"quiet\" length = 1000 }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 0 effects\n");
    EXPECT_EQ(result.err, "No music named: the demo runs on a silent clock.\n");
}

TEST_F(ProductionCheckTest, AMissingScriptIsAnError)
{
    // No script.txt is written, so the error must name the missing file.
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("script.txt"), std::string::npos) << result.err;
}

// --check builds every shader in force, as a load would, and names the file and line of each
// problem.
const std::string shaderSettings = "settings { title = \"shaders\" length = 1000 }\n";

std::string shaderEffect(const std::string& name, const std::string& file, const std::string& extra = "")
{
    return "effect ( \"shader_standard\" ) { name = \"" + name + "\" begin = 0 end = 100 layer = 1\n  file = \"" +
           file + "\"\n" + extra + "}\n";
}

TEST_F(ProductionCheckTest, ShadersThatBuildAreOk)
{
    // level = 0.5 matches the float uniform level in the shader, so the effect is accepted.
    write("script.txt", shaderSettings + shaderEffect("a", "shaders/a.glsl", "  level = 0.5\n"));
    write("shaders/a.glsl", "uniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 1 effects\n");
}

TEST_F(ProductionCheckTest, NamesTheFileAndLineOfEveryShaderError)
{
    write("script.txt", shaderSettings + shaderEffect("broken", "shaders/broken.glsl") +
                            shaderEffect("keyed", "shaders/keyed.glsl", "  speed = 1\n  sped = 2\n") +
                            shaderEffect("missing", "shaders/missing.glsl") +
                            shaderEffect("blended", "shaders/keyed.glsl", "  blend = \"over\"\n"));
    write("shaders/broken.glsl", "// a comment\nvoid main()\n{\n    gl_FragColor = vec4(nothing);\n}\n");
    write("shaders/keyed.glsl", "uniform float speed;\nuniform vec2 centre;\nvoid main() { gl_FragColor = vec4(speed); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::string& err = result.err;
    EXPECT_NE(err.find("shaders/broken.glsl:4:"), std::string::npos) << err;
    EXPECT_NE(err.find("Line 8: shader 'shaders/keyed.glsl' has no float or vector uniform 'sped'; its uniforms: "
                       "speed (float), centre (vec2)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Cannot read shader from 'shaders/missing.glsl'"), std::string::npos) << err;
    EXPECT_NE(err.find("Line 16: blend must be none, alpha, add or multiply, not 'over'"), std::string::npos) << err;
}

} // namespace
