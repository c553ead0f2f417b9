#include "effects/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <optional>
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

// Words of the GLSL before 1.30 (and of compatibility contexts) that 3.30 core and ES 3.00 lack,
// with what they become. gl_FragColor's output is declared with the mapping.
struct OldWord {
    std::string_view word;
    std::string_view replacement;
};
constexpr OldWord oldWords[] = {
    {"gl_FragColor", FragmentColorOutput},
    {"texture2D", "texture"},
    {"varying", "in"},
};

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The identifier starting at from (empty when none does).
std::string wordAt(const std::string& code, std::size_t from)
{
    std::size_t end = from;
    while (end < code.size() && isWordCharacter(code[end])) {
        ++end;
    }
    return code.substr(from, end - from);
}

std::size_t skipSpaces(const std::string& code, std::size_t from)
{
    while (from < code.size() && std::isspace(static_cast<unsigned char>(code[from])) != 0) {
        ++from;
    }
    return from;
}

// Where word stands as a whole identifier in code, in order.
std::vector<std::size_t> wordPositions(const std::string& code, std::string_view word)
{
    std::vector<std::size_t> positions;
    for (std::size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(code[at - 1]);
        const bool endsWord = at + word.size() == code.size() || !isWordCharacter(code[at + word.size()]);
        if (startsWord && endsWord) {
            positions.push_back(at);
        }
    }
    return positions;
}

bool usesWord(const std::string& code, std::string_view word)
{
    return !wordPositions(code, word).empty();
}

// Comments become blanks of their length, newlines kept: a commented-out declaration or main
// does not count, and every position and line of the result is the text's own.
std::string withoutComments(const std::string& text)
{
    std::string code = text;
    std::size_t at = 0;
    while (at + 1 < code.size()) {
        std::size_t end = at;
        if (code[at] == '/' && code[at + 1] == '/') {
            end = code.find('\n', at);
        } else if (code[at] == '/' && code[at + 1] == '*') {
            end = code.find("*/", at + 2);
            end = end == std::string::npos ? end : end + 2;
        } else {
            ++at;
            continue;
        }
        end = std::min(end, code.size());
        std::replace_if(code.begin() + static_cast<std::ptrdiff_t>(at), code.begin() + static_cast<std::ptrdiff_t>(end),
                        [](char c) { return c != '\n'; }, ' ');
        at = end;
    }
    return code;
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

// Pieces of text split at the commas outside brackets: the declarators of a declaration.
std::vector<std::string> splitTopLevel(const std::string& text)
{
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (const char c : text) {
        depth += (c == '(' || c == '[' || c == '{') ? 1 : (c == ')' || c == ']' || c == '}') ? -1 : 0;
        if (c == ',' && depth == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// One name of a uniform declaration, "name[3] = value" as written.
struct Declarator {
    std::string name;
    std::string text;
    // Where its " = value" starts in text; npos without one.
    std::size_t initializer = std::string::npos;
};

// "uniform [precision] type a, b = ...;" from `begin` (at "uniform") to `end` (past the ';').
struct UniformDeclaration {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string precision;
    std::string type;
    std::vector<Declarator> declarators;
};

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

std::optional<Declarator> declaratorOf(const std::string& piece)
{
    const std::string text = trimmed(piece);
    Declarator declarator{wordAt(text, 0), text};
    if (declarator.name.empty() || std::isdigit(static_cast<unsigned char>(declarator.name[0])) != 0) {
        return std::nullopt;
    }
    declarator.initializer = text.find('=');
    return declarator;
}

// Whether position at is on a preprocessor line, where "uniform" is no declaration of its own.
bool onDirectiveLine(const std::string& code, std::size_t at)
{
    const std::size_t lineStart = at == 0 ? 0 : code.rfind('\n', at - 1) + 1;
    const std::size_t first = skipSpaces(code, lineStart);
    return first < at && code[first] == '#';
}

std::vector<UniformDeclaration> uniformDeclarations(const std::string& code)
{
    std::vector<UniformDeclaration> declarations;
    for (const std::size_t at : wordPositions(code, "uniform")) {
        // Inside the one before (no GLSL, but its rewrite must not overlap another).
        const bool insidePrevious = !declarations.empty() && at < declarations.back().end;
        if (insidePrevious || onDirectiveLine(code, at)) {
            continue;
        }
        const std::size_t semicolon = code.find(';', at);
        if (semicolon == std::string::npos) {
            break;
        }
        UniformDeclaration declaration;
        declaration.begin = at;
        declaration.end = semicolon + 1;
        std::size_t next = skipSpaces(code, at + std::string_view("uniform").size());
        std::string word = wordAt(code, next);
        if (word == "lowp" || word == "mediump" || word == "highp") {
            declaration.precision = word;
            next = skipSpaces(code, next + word.size());
            word = wordAt(code, next);
        }
        declaration.type = word;
        if (word.empty()) {
            continue;  // not a declaration: the compiler says what is wrong with it
        }
        const std::size_t names = next + word.size();
        for (const std::string& piece : splitTopLevel(code.substr(names, semicolon - names))) {
            if (std::optional<Declarator> declarator = declaratorOf(piece)) {
                declaration.declarators.push_back(*declarator);
            }
        }
        declarations.push_back(std::move(declaration));
    }
    return declarations;
}

std::vector<DeclaredUniform> declaredUniforms(const std::vector<UniformDeclaration>& declarations)
{
    std::vector<DeclaredUniform> uniforms;
    for (const UniformDeclaration& declaration : declarations) {
        for (const Declarator& declarator : declaration.declarators) {
            uniforms.push_back({declarator.name, declaration.type, componentsOf(declaration.type)});
        }
    }
    return uniforms;
}

bool hasInitializer(const UniformDeclaration& declaration)
{
    return std::any_of(declaration.declarators.begin(), declaration.declarators.end(),
                       [](const Declarator& d) { return d.initializer != std::string::npos; });
}

// Every run of blanks and newlines one space.
std::string withSingleSpaces(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank) {
            result += c;
        } else if (result.empty() || result.back() != ' ') {
            result += ' ';
        }
    }
    return result;
}

// A declaration of GLSL ES, which has no uniform defaults, for one with some: each name its own
// declaration, a default that nobody sets a constant, a set one a uniform without its default.
// The newlines of the original follow it so that the next lines keep their numbers.
std::string withoutUniformDefaults(const UniformDeclaration& declaration, const std::string& code,
                                   std::span<const std::string> setByScript)
{
    const std::string qualifiedType =
        (declaration.precision.empty() ? "" : declaration.precision + " ") + declaration.type + " ";
    std::string rewritten;
    for (const Declarator& declarator : declaration.declarators) {
        const bool isSet = isGivenUniform(declarator.name) ||
                           std::find(setByScript.begin(), setByScript.end(), declarator.name) != setByScript.end();
        const bool constant = declarator.initializer != std::string::npos && !isSet;
        const std::string text = constant ? declarator.text : trimmed(declarator.text.substr(0, declarator.initializer));
        if (!rewritten.empty()) {
            rewritten += ' ';
        }
        rewritten.append(constant ? "const " : "uniform ").append(qualifiedType).append(text).append(";");
    }
    rewritten = withSingleSpaces(rewritten);
    const std::string_view original(code.data() + declaration.begin, declaration.end - declaration.begin);
    rewritten.append(static_cast<std::size_t>(std::count(original.begin(), original.end(), '\n')), '\n');
    return rewritten;
}

// The text with the defaults of its uniform declarations rewritten for GLSL ES, the rest as it is.
std::string esUniforms(const std::string& text, const std::string& code,
                       const std::vector<UniformDeclaration>& declarations, std::span<const std::string> setByScript)
{
    std::string result = text;
    // From the end, so that the positions before each rewrite stay the text's.
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
        if (hasInitializer(*it)) {
            result.replace(it->begin, it->end - it->begin, withoutUniformDefaults(*it, code, setByScript));
        }
    }
    return result;
}

// The file's #version directive.
struct VersionLine {
    int number = 0;
    std::string profile;
    int line = 0;  // 1-based; 0 without one
};

// What a file may say: 3.30 and ES 3.00, and the older versions whose words are mapped.
bool isTakenVersion(const VersionLine& version)
{
    const std::string& profile = version.profile;
    switch (version.number) {
    case 100:
    case 110:
    case 120:
    case 130:
    case 140:
        return profile.empty();
    case 150:
    case 330:
        return profile.empty() || profile == "core" || profile == "compatibility";
    case 300:
        return profile == "es";
    default:
        return false;
    }
}

std::variant<VersionLine, std::string> findVersion(const std::string& code)
{
    static const std::regex directive(R"(^\s*#\s*version\b(.*)$)");
    static const std::regex form(R"(^\s+(\d+)(?:\s+(\w+))?\s*$)");
    std::istringstream lines(code);
    std::string line;
    bool codeBefore = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        std::smatch match;
        // Only a directive goes to the regex: a long blank (a comment) would only cost it time.
        if (first == std::string::npos || line[first] != '#' || !std::regex_match(line, match, directive)) {
            codeBefore = codeBefore || first != std::string::npos;
            continue;
        }
        const std::string where = " at line " + std::to_string(number);
        const std::string rest = match[1];
        std::smatch parts;
        if (!std::regex_match(rest, parts, form)) {
            return "has a #version line it cannot read" + where + ": '" + line + "'";
        }
        VersionLine version{std::stoi(parts[1]), parts[2], number};
        if (!isTakenVersion(version)) {
            return "has #version " + parts[1].str() + (version.profile.empty() ? "" : " " + version.profile) + where +
                   "; the player takes GLSL 3.30 and GLSL ES 3.00 (and maps 1.00 to 1.50 onto them)";
        }
        if (codeBefore) {
            return "has code before its #version" + where + "; only comments may come first";
        }
        return version;
    }
    return VersionLine{};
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

std::string versionDirective(ShaderDialect dialect)
{
    return dialect == ShaderDialect::Es300 ? "#version 300 es\n" : "#version 330 core\n";
}

std::string vertexSourceFor(ShaderDialect dialect)
{
    return versionDirective(dialect) +
           "layout(location = 0) in vec2 position;\n"
           "out vec2 uv;\n"
           "void main()\n{\n    uv = position * 0.5 + 0.5;\n    gl_Position = vec4(position, 0.0, 1.0);\n}\n";
}

std::string imageMain()
{
    return "void main()\n"
           "{\n"
           "    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);\n"
           "    mainImage(color, gl_FragCoord.xy - viewportOrigin);\n"
           "    " + std::string(FragmentColorOutput) + " = color;\n"
           "}\n";
}

bool definesWord(const std::string& code, std::string_view word)
{
    static const std::regex define(R"(#\s*define\s+(\w+))");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), define); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str() == word) {
            return true;
        }
    }
    return false;
}

// What comes before the file's first line: the version, precision, the mapped old words, the
// colour output and the given uniforms the file leaves to the player.
std::string header(ShaderDialect dialect, const std::string& code, bool imageConvention,
                   const std::vector<DeclaredUniform>& declared)
{
    std::string lines = versionDirective(dialect);
    if (dialect == ShaderDialect::Es300) {
        lines += "precision highp float;\nprecision highp int;\n";
    }
    bool needsOutput = imageConvention;
    for (const OldWord& old : oldWords) {
        if (usesWord(code, old.word) && !definesWord(code, old.word)) {
            lines += "#define " + std::string(old.word) + " " + std::string(old.replacement) + "\n";
            needsOutput = needsOutput || old.word == "gl_FragColor";
        }
    }
    if (needsOutput) {
        lines += "out vec4 " + std::string(FragmentColorOutput) + ";\n";
    }
    for (const GivenUniform& uniform : given) {
        const bool ownDeclaration = std::any_of(declared.begin(), declared.end(),
                                                [&](const DeclaredUniform& d) { return d.name == uniform.name; });
        if (!ownDeclaration) {
            lines += std::string(uniform.declaration) + "\n";
        }
    }
    return lines;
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

std::variant<PreparedShader, std::string> prepareShader(const std::string& text, ShaderDialect dialect,
                                                        std::span<const std::string> scriptUniforms)
{
    const std::string code = withoutComments(text);
    const bool hasMain = std::regex_search(code, std::regex(R"(\bvoid\s+main\s*\()"));
    const bool hasMainImage = std::regex_search(code, std::regex(R"(\bmainImage\s*\()"));
    if (!hasMain && !hasMainImage) {
        return std::string("defines neither main() nor mainImage(out vec4, in vec2)");
    }
    auto found = findVersion(code);
    if (auto* error = std::get_if<std::string>(&found)) {
        return *error;
    }
    const VersionLine& version = std::get<VersionLine>(found);
    const std::vector<UniformDeclaration> declarations = uniformDeclarations(code);
    std::vector<DeclaredUniform> declared = declaredUniforms(declarations);
    const std::string body =
        dialect == ShaderDialect::Es300 ? esUniforms(text, code, declarations, scriptUniforms) : text;

    // From 3.30 and ES 3.00 on, "#line n" numbers the line after it n.
    std::string source = header(dialect, code, !hasMain, declared) + "#line " + std::to_string(version.line + 1) + "\n";
    source += textAfterLine(body, version.line);
    if (!hasMain) {
        source += "\n" + imageMain();
    }
    std::erase_if(declared, [](const DeclaredUniform& d) { return isGivenUniform(d.name); });
    PreparedShader prepared;
    prepared.vertexSource = vertexSourceFor(dialect);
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
