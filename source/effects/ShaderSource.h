#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The version a shader file without its own #version line is compiled as: every GL 3.3 or
// later compatibility context takes it (Mesa gives 4.5), and it keeps both gl_FragColor and
// "out" colours, texture2D and texture.
inline constexpr std::string_view DefaultShaderVersion = "#version 330 compatibility";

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

// The file's text with its version, the given uniforms it does not declare itself, a #line
// that keeps the GL's line numbers the file's own, and for the image convention (mainImage
// without main) the main that calls it. A text with neither gives the error's text instead.
std::variant<PreparedShader, std::string> prepareShader(const std::string& text);

// The GL's messages with each source position written as file:line:column.
std::string mapShaderLog(const std::string& log, const std::string& file);
