#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The GLSL a context compiles: GLSL 3.30 core on desktop GL 3.3, GLSL ES 3.00 on OpenGL ES 3.0
// and WebGL 2. A file of either (or of the older versions the player maps) builds on both.
enum class ShaderDialect { Desktop330, Es300 };

// The colour output the player declares for gl_FragColor and for the image convention's main.
inline constexpr std::string_view FragmentColorOutput = "demoplayer_FragColor";

// A uniform the player sets every frame; the file may declare it itself or leave it to the
// player's declaration.
struct GivenUniform {
    std::string_view name;
    std::string_view declaration;
};
std::span<const GivenUniform> givenUniforms();
bool isGivenUniform(std::string_view name);

// A uniform the file declares: its GLSL type and, for float and vec2..vec4, the number of
// values a script gives it (0 for other types, which a script cannot set).
struct DeclaredUniform {
    std::string name;
    std::string type;
    int components = 0;
};

// What the GL compiles for one shader file.
struct PreparedShader {
    std::string vertexSource;
    std::string fragmentSource;
    // The file's own uniforms, the given ones left out.
    std::vector<DeclaredUniform> uniforms;
};

// The file's text in the dialect's version, with the given uniforms it does not declare itself,
// the old words it uses (gl_FragColor, texture2D, varying) mapped onto the dialect's, a #line
// that keeps the GL's line numbers the file's own, and for the image convention (mainImage
// without main) the main that calls it. GLSL ES has no uniform defaults: there a default
// becomes a constant unless the player or the script (scriptUniforms) sets that uniform. A
// text with no entry point or a version the player does not take gives the error's text.
std::variant<PreparedShader, std::string> prepareShader(const std::string& text, ShaderDialect dialect,
                                                        std::span<const std::string> scriptUniforms = {});

// The GL's messages with each source position written as file:line:column.
std::string mapShaderLog(const std::string& log, const std::string& file);
