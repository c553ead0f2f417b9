// --check builds every shader in force, as a load would, and names the file and line of each
// problem.
#include <gtest/gtest.h>

#include <string>

#include "demo/ProductionCheck.h"
#include "demo/RunOptions.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

// Each test gets its own TempDirectory; write puts files beneath it, and check runs
// checkProduction with default RunOptions in-process against that folder, capturing the exit code,
// standard output and error.
class ShaderCheck : public testing::Test {
protected:
    void write(const std::string& relativePath, const std::string& content)
    {
        writeFileText(folder / relativePath, content);
    }

    ProgramResult check() const
    {
        return runInProcess(folder.path(), [] { return checkProduction(RunOptions{}); });
    }

    TempDirectory folder;
};

const std::string settings = "settings { title = \"shaders\" length = 1000 }\n";

// Builds a shader_standard effect spanning 0 to 100 on layer 1 that takes up three lines plus one
// per extra line. Each extra line must bring its own indent and line feed, because it is pasted
// straight in before the closing brace.
std::string shaderEffect(const std::string& name, const std::string& file, const std::string& extra = "")
{
    return "effect ( \"shader_standard\" ) { name = \"" + name + "\" begin = 0 end = 100 layer = 1\n  file = \"" +
           file + "\"\n" + extra + "}\n";
}

TEST_F(ShaderCheck, AProductionWhoseShadersBuildIsOk)
{
    // The key level = 0.5 matches the shader's float uniform level, so the check finds nothing to
    // report.
    write("script.txt", settings + shaderEffect("a", "shaders/a.glsl", "  level = 0.5\n"));
    write("shaders/a.glsl", "uniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The summary counts only what the script loads: here no textures or models, and the one
    // effect.
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 1 effects\n");
}

TEST_F(ShaderCheck, NamesTheFileAndLineOfEveryShaderError)
{
    // Each effect trips a different check: a compile error, a key naming no uniform, an unreadable
    // file, and a bad blend value. The script lines trace as settings on 1, broken on 2 to 4, and
    // keyed on 5 to 9 with speed on 7 and sped on 8. Missing follows on 10 to 12, and blended on
    // 13 to 16, its blend on 15 and its brace on 16.
    write("script.txt", settings + shaderEffect("broken", "shaders/broken.glsl") +
                            shaderEffect("keyed", "shaders/keyed.glsl", "  speed = 1\n  sped = 2\n") +
                            shaderEffect("missing", "shaders/missing.glsl") +
                            shaderEffect("blended", "shaders/keyed.glsl", "  blend = \"over\"\n"));
    // The undeclared name nothing is on the shader's fourth line, so the compile error must be
    // mapped back to broken.glsl:4.
    write("shaders/broken.glsl", "// a comment\nvoid main()\n{\n    gl_FragColor = vec4(nothing);\n}\n");
    // centre is declared but set by no key, yet it still appears in the uniform list, in
    // declaration order.
    write("shaders/keyed.glsl", "uniform float speed;\nuniform vec2 centre;\nvoid main() { gl_FragColor = vec4(speed); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    // A failed check prints no OK summary; every report goes to standard error.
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
