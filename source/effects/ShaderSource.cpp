#include "effects/ShaderSource.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

constexpr GivenUniform given[] = {
    {"iResolution", "uniform vec3 iResolution;"},
    {"iTime", "uniform float iTime;"},
    {"iTimeDelta", "uniform float iTimeDelta;"},
    {"iFrame", "uniform int iFrame;"},
    {"iMouse", "uniform vec4 iMouse;"},
    {"iDate", "uniform vec4 iDate;"},
    {"iSampleRate", "uniform float iSampleRate;"},
    {"iChannelTime", "uniform float iChannelTime[4];"},
    {"iChannelResolution", "uniform vec3 iChannelResolution[4];"},
    {"iChannel0", "uniform sampler2D iChannel0;"},
    {"iChannel1", "uniform sampler2D iChannel1;"},
    {"iChannel2", "uniform sampler2D iChannel2;"},
    {"iChannel3", "uniform sampler2D iChannel3;"},
    {"effectTime", "uniform float effectTime;"},
    {"effectSpan", "uniform float effectSpan;"},
    {"demoTimeMs", "uniform int demoTimeMs;"},
    {"viewportOrigin", "uniform vec2 viewportOrigin;"},
};

constexpr std::string_view ImageMain = "void main()\n"
                                       "{\n"
                                       "    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);\n"
                                       "    mainImage(color, gl_FragCoord.xy - viewportOrigin);\n"
                                       "    gl_FragColor = color;\n"
                                       "}\n";

// Comments become blanks, so that a commented-out declaration or main does not count.
std::string withoutComments(const std::string& text)
{
    static const std::regex comments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    return std::regex_replace(text, comments, " ");
}

int componentsOf(const std::string& type)
{
    if (type == "float") {
        return 1;
    }
    static const std::regex vector("vec([234])");
    std::smatch match;
    return std::regex_match(type, match, vector) ? std::stoi(match[1]) : 0;
}

std::vector<DeclaredUniform> declaredUniforms(const std::string& code)
{
    static const std::regex declaration(R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+([^;]*);)");
    static const std::regex leadingName(R"(^\s*(\w+))");
    std::vector<DeclaredUniform> uniforms;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), declaration); it != std::sregex_iterator(); ++it) {
        const std::string type = (*it)[1];
        std::stringstream names((*it)[2].str());
        std::string item;
        while (std::getline(names, item, ',')) {
            std::smatch name;
            if (std::regex_search(item, name, leadingName)) {
                uniforms.push_back({name[1], type, componentsOf(type)});
            }
        }
    }
    return uniforms;
}

struct VersionLine {
    std::string text;     // the directive as written, or the default
    int number = 330;
    int line = 0;         // 1-based line of the file's own directive; 0 without one
};

VersionLine findVersion(const std::string& text)
{
    static const std::regex directive(R"(^\s*#\s*version\s+(\d+).*$)");
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_match(line, match, directive)) {
            return {line, std::stoi(match[1]), number};
        }
    }
    return {std::string(DefaultShaderVersion), 330, 0};
}

// The text after line `line` (1-based); the whole text for 0.
std::string textAfterLine(const std::string& text, int line)
{
    std::size_t start = 0;
    for (int skipped = 0; skipped < line && start != std::string::npos; ++skipped) {
        start = text.find('\n', start);
        start = start == std::string::npos ? std::string::npos : start + 1;
    }
    return start == std::string::npos ? std::string() : text.substr(start);
}

// GLSL before 3.30 numbers the line after "#line n" as n + 1; from 3.30 on as n.
std::string lineDirective(int nextLine, int version)
{
    return "#line " + std::to_string(version >= 330 ? nextLine : nextLine - 1) + "\n";
}

std::string vertexSourceFor(int version)
{
    if (version < 130) {
        return "#version 110\nvarying vec2 uv;\n"
               "void main()\n{\n    gl_Position = ftransform();\n    uv = gl_MultiTexCoord0.xy;\n}\n";
    }
    return std::string(DefaultShaderVersion) +
           "\nout vec2 uv;\nvoid main()\n{\n    gl_Position = ftransform();\n    uv = gl_MultiTexCoord0.xy;\n}\n";
}

} // namespace

std::span<const GivenUniform> givenUniforms()
{
    return given;
}

bool isGivenUniform(std::string_view name)
{
    return std::any_of(std::begin(given), std::end(given), [&](const GivenUniform& g) { return g.name == name; });
}

std::variant<PreparedShader, std::string> prepareShader(const std::string& text)
{
    const std::string code = withoutComments(text);
    const bool hasMain = std::regex_search(code, std::regex(R"(\bvoid\s+main\s*\()"));
    const bool hasMainImage = std::regex_search(code, std::regex(R"(\bmainImage\s*\()"));
    if (!hasMain && !hasMainImage) {
        return std::string("defines neither main() nor mainImage(out vec4, in vec2)");
    }
    PreparedShader prepared;
    std::vector<DeclaredUniform> declared = declaredUniforms(code);
    const VersionLine version = findVersion(text);
    std::string source = version.text + "\n";
    for (const GivenUniform& uniform : given) {
        const bool ownDeclaration = std::any_of(declared.begin(), declared.end(),
                                                [&](const DeclaredUniform& d) { return d.name == uniform.name; });
        if (!ownDeclaration) {
            source += std::string(uniform.declaration) + "\n";
        }
    }
    source += lineDirective(version.line + 1, version.number);
    source += textAfterLine(text, version.line);
    if (!hasMain) {
        source += "\n" + std::string(ImageMain);
    }
    std::erase_if(declared, [](const DeclaredUniform& d) { return isGivenUniform(d.name); });
    prepared.vertexSource = vertexSourceFor(version.number);
    prepared.fragmentSource = std::move(source);
    prepared.uniforms = std::move(declared);
    return prepared;
}

std::string mapShaderLog(const std::string& log, const std::string& file)
{
    // Mesa "0:12(5): error: ...", NVIDIA "0(12) : error C0000: ...", others "ERROR: 0:12: ...".
    static const std::regex position(R"(^\s*(?:ERROR:\s*|WARNING:\s*)?\d+[:(](\d+)\)?(?:\((\d+)\))?\s*:\s*(.*)$)");
    std::istringstream lines(log);
    std::string line;
    std::string mapped;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::smatch match;
        if (std::regex_match(line, match, position)) {
            // Appended piece by piece: GCC 12 at -O3 misreads a literal + string chain here.
            mapped += file;
            mapped += ':';
            mapped += match[1].str();
            if (match[2].matched) {
                mapped += ':';
                mapped += match[2].str();
            }
            mapped += ": ";
            mapped += match[3].str();
            mapped += '\n';
        } else {
            mapped += file + ": " + line + "\n";
        }
    }
    return mapped;
}
