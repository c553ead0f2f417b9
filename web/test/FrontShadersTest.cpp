// Desktop GLSL turned into GLSL ES 1.00 for the page: what each rewrite leaves.
#include <gtest/gtest.h>

#include "web/gl/FrontShaders.h"

namespace {

// One rewrite case: the desktop source, the GLSL ES text it must become, and whether it is a
// vertex shader, which decides whether `out` or `in` becomes `varying`.
struct ShaderCase {
    const char* name;
    bool vertex;
    const char* desktop;
    const char* web;
};

class FrontShaders : public testing::TestWithParam<ShaderCase> {};

TEST_P(FrontShaders, RewritesWhatGLSLESLacks)
{
    // The whole output string is compared, so every kept newline is pinned too; for example, the
    // version line becomes an empty line rather than vanishing.
    EXPECT_EQ(frontgl::toWebShader(GetParam().desktop, GetParam().vertex), GetParam().web);
}

// Each case is named after its `name` field, so a failure reports which rewrite broke.
INSTANTIATE_TEST_SUITE_P(
    Sources, FrontShaders,
    testing::Values(
        ShaderCase{"VersionLineLeftEmpty", false, "#version 330 compatibility\nvoid main() {}\n", "\nvoid main() {}\n"},
        ShaderCase{"UniformInitialiserDropped", false, "uniform vec3 tint = vec3(0.2, 1.0, 0.55);\n",
                   "uniform vec3 tint;\n"},
        ShaderCase{"UniformWithoutInitialiserKept", false, "uniform float x;\n", "uniform float x;\n"},
        ShaderCase{"VertexOutIsVarying", true, "out vec2 uv;\n", "varying vec2 uv;\n"},
        ShaderCase{"FragmentInIsVarying", false, "in vec2 uv;\n", "varying vec2 uv;\n"},
        ShaderCase{"FragmentOutParameterKept", false, "void f(out vec4 c, in vec2 p) {}\n",
                   "void f(out vec4 c, in vec2 p) {}\n"},
        ShaderCase{"TextureIsTexture2D", false, "c = texture(iChannel0, uv);\n", "c = texture2D(iChannel0, uv);\n"}),
    [](const testing::TestParamInfo<ShaderCase>& info) { return std::string(info.param.name); });

} // namespace
