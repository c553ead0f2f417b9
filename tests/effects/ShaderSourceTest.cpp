// What prepareShader makes of a file for each GLSL dialect, without a GL: the GL-level builds of
// the same kinds of file are in ShaderEffectsTest.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "effects/ShaderSource.h"
#include "support/TextLines.h"

namespace {

// Only labels SCOPED_TRACE output, and any dialect other than Es300 is named desktop 3.30.
const char* nameOf(ShaderDialect dialect)
{
    return dialect == ShaderDialect::Es300 ? "ES 3.00" : "desktop 3.30";
}

// The fragment source cut at its #line: what the player put before the file, and the rest.
struct Split {
    std::vector<std::string> header;
    // Stays -1 when split finds no #line, and header is then empty, so the callers'
    // ASSERT_FALSE(parts.header.empty()) stops that case.
    int lineDirective = -1;
    std::string body;
};

Split split(const std::string& fragmentSource)
{
    Split parts;
    const std::size_t directive = fragmentSource.find("\n#line ");
    if (directive == std::string::npos) {
        ADD_FAILURE() << "no #line in\n" << fragmentSource;
        return parts;
    }
    parts.header = linesOf(fragmentSource.substr(0, directive));
    const std::size_t bodyStart = fragmentSource.find('\n', directive + 1) + 1;
    // The number starts 7 characters past the newline, after "\n#line ". std::stoi reads its
    // digits and stops at the line's end.
    parts.lineDirective = std::stoi(fragmentSource.substr(directive + 7, bodyStart - directive - 7));
    parts.body = fragmentSource.substr(bodyStart);
    return parts;
}

// The header's lines other than the given uniforms' declarations.
std::vector<std::string> addedLines(const std::vector<std::string>& header)
{
    std::vector<std::string> added;
    // Starts at 1 to skip the #version line, which the tests check on its own. rfind with position
    // 0 matches only at the start, so this is a prefix test for "uniform ".
    for (std::size_t i = 1; i < header.size(); ++i) {
        if (header[i].rfind("uniform ", 0) != 0) {
            added.push_back(header[i]);
        }
    }
    return added;
}

// prepareShader returns either an error string or a PreparedShader. On an error this records a
// non-fatal failure and returns an empty PreparedShader, whose fragment source then makes split
// report the missing #line as well.
PreparedShader preparedOrFail(const std::string& text, ShaderDialect dialect,
                              const std::vector<std::string>& scriptUniforms = {})
{
    auto prepared = prepareShader(text, dialect, scriptUniforms);
    if (const auto* error = std::get_if<std::string>(&prepared)) {
        ADD_FAILURE() << "prepareShader failed: " << *error;
        return {};
    }
    return std::get<PreparedShader>(prepared);
}

// The two lines the ES dialect is expected to put right after #version, ahead of any #define.
const std::vector<std::string> esPrecision = {"precision highp float;", "precision highp int;"};
// Expected only when the file declares no output of its own, as in Shadertoy code and files
// writing gl_FragColor.
const std::string colourOutput = "out vec4 demoplayer_FragColor;";

// first is taken by value, so appending never touches the caller's vector; nesting joined builds
// the header lines in order.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(ShaderSource, EachDialectGetsItsVersionPrecisionAndTheOldWordsMapped)
{
    const std::string shadertoy = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
                                  "    fragColor = texture(iChannel0, fragCoord / iResolution.xy);\n}\n";
    const std::string es300 = "#version 300 es\nprecision mediump float;\nout vec4 colour;\n"
                              "void main() { colour = vec4(1.0); }\n";
    const std::string core330 = "#version 330 core\nin vec2 uv;\nout vec4 colour;\nvoid main() { colour = vec4(uv, 0.0, 1.0); }\n";
    // Has a space after '#' and a trailing comment on the version line, and it must still be read
    // as a 3.30 version.
    const std::string compatibility = "# version 330 compatibility // a comment\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const std::string old120 = "// a comment first\n/* and one\n   more */\n#version 120\nvarying vec2 uv;\n"
                               "void main() { gl_FragColor = texture2D(iChannel0, uv); }\n";
    const std::string webgl1 = "#version 100\nprecision mediump float;\nvarying vec2 uv;\n"
                               "void main() { gl_FragColor = vec4(uv, 0.0, 1.0); }\n";
    // The old words appear only in comments or inside a longer name (varyingAmount), and the file
    // has its own output, so nothing should be added.
    const std::string wordsInComments = "// gl_FragColor, texture2D(), varying\nuniform float varyingAmount;\n"
                                        "out vec4 c;\n/* gl_FragColor */ void main() { c = vec4(varyingAmount); }\n";
    const std::string ownDefine = "#define texture2D texture\nin vec2 uv;\nout vec4 c;\n"
                                  "void main() { c = texture2D(iChannel0, uv); }\n";
    const std::vector<std::string> fragColor = {"#define gl_FragColor demoplayer_FragColor"};
    const std::vector<std::string> oldWords = {"#define gl_FragColor demoplayer_FragColor", "#define texture2D texture",
                                               "#define varying in"};
    const std::vector<std::string> colourAndVarying = {"#define gl_FragColor demoplayer_FragColor",
                                                       "#define varying in"};
    struct Case {
        const char* what;
        // Refers to the strings above, which outlive the loop over cases.
        const std::string& text;
        ShaderDialect dialect;
        std::string version;
        // Between the version and the #line, the given uniforms left out.
        std::vector<std::string> added;
        // The file line the #line must name: 1 when the file has no #version, otherwise the line
        // after it. old120 gives 5 because three comment lines and the version come first.
        int firstLine;
    };
    const Case cases[] = {
        {"Shadertoy code", shadertoy, ShaderDialect::Desktop330, "#version 330 core", {colourOutput}, 1},
        {"Shadertoy code", shadertoy, ShaderDialect::Es300, "#version 300 es", joined(esPrecision, {colourOutput}), 1},
        {"an ES 3.00 file", es300, ShaderDialect::Desktop330, "#version 330 core", {}, 2},
        {"an ES 3.00 file", es300, ShaderDialect::Es300, "#version 300 es", esPrecision, 2},
        {"a 3.30 core file", core330, ShaderDialect::Desktop330, "#version 330 core", {}, 2},
        {"a 3.30 core file", core330, ShaderDialect::Es300, "#version 300 es", esPrecision, 2},
        {"a compatibility file with gl_FragColor", compatibility, ShaderDialect::Desktop330, "#version 330 core",
         joined(fragColor, {colourOutput}), 2},
        {"a 1.20 file under comments", old120, ShaderDialect::Desktop330, "#version 330 core",
         joined(oldWords, {colourOutput}), 5},
        {"a 1.20 file under comments", old120, ShaderDialect::Es300, "#version 300 es",
         joined(esPrecision, joined(oldWords, {colourOutput})), 5},
        {"a WebGL 1 file", webgl1, ShaderDialect::Es300, "#version 300 es",
         joined(esPrecision, joined(colourAndVarying, {colourOutput})), 2},
        {"old words in comments and names only", wordsInComments, ShaderDialect::Desktop330, "#version 330 core", {}, 1},
        {"a file that defines texture2D itself", ownDefine, ShaderDialect::Es300, "#version 300 es", esPrecision, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " on " << nameOf(c.dialect));
        const PreparedShader prepared = preparedOrFail(c.text, c.dialect);
        const Split parts = split(prepared.fragmentSource);
        ASSERT_FALSE(parts.header.empty());
        EXPECT_EQ(parts.header[0], c.version);
        EXPECT_EQ(addedLines(parts.header), c.added);
        // From 3.30 and ES 3.00 on "#line n" numbers the next line n: the file's own line n.
        EXPECT_EQ(parts.lineDirective, c.firstLine);
        const std::vector<std::string> file = linesOf(c.text);
        const std::vector<std::string> body = linesOf(parts.body);
        // The file from line firstLine on. For old120 this drops four lines and starts at "varying
        // vec2 uv;", so the body keeps the old words unchanged and the header's #define lines do
        // the mapping.
        const std::vector<std::string> fromFirstLine(file.begin() + c.firstLine - 1, file.end());
        // The body may run on past the file's own lines; only its leading lines are compared.
        ASSERT_GE(body.size(), fromFirstLine.size());
        EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(fromFirstLine.size())),
                  fromFirstLine);
    }
}

TEST(ShaderSource, TheVertexStageTakesTheQuadAndGivesUvInTheDialectsVersion)
{
    for (const ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
        SCOPED_TRACE(nameOf(dialect));
        // A minimal file that prepares in both dialects; only its vertex source is checked.
        const std::string vertex = preparedOrFail("void main() { gl_FragColor = vec4(1.0); }\n", dialect).vertexSource;
        const std::vector<std::string> lines = linesOf(vertex);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], dialect == ShaderDialect::Es300 ? "#version 300 es" : "#version 330 core");
        // Each piece only has to appear somewhere in the vertex source; order and the lines
        // between them are not checked.
        for (const char* part : {"in vec2 position;", "out vec2 uv;", "uv = position * 0.5 + 0.5;",
                                 "gl_Position = vec4(position, 0.0, 1.0);"}) {
            EXPECT_NE(vertex.find(part), std::string::npos) << part << " missing from\n" << vertex;
        }
    }
}

TEST(ShaderSource, FilesItCannotTakeGiveAnErrorNamingTheLine)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"#version 450\nvoid main() { }\n",
         "has #version 450 at line 1; the player takes GLSL 3.30 and GLSL ES 3.00 (and maps 1.00 to 1.50 onto them)"},
        {"// lead\n#version 310 es\nvoid main() { }\n", "has #version 310 es at line 2; the player takes"},
        {"#version 300\nvoid main() { }\n", "has #version 300 at line 1; the player takes"},
        {"#version 120 es\nvoid main() { }\n", "has #version 120 es at line 1; the player takes"},
        {"#version three\nvoid main() { }\n", "has a #version line it cannot read at line 1: '#version three'"},
        {"float f;\n#version 330\nvoid main() { }\n", "has code before its #version at line 2; only comments may come first"},
        {"float f() { return 1.0; }\n", "defines neither main() nor mainImage(out vec4, in vec2)"},
        {"// void main() { }\n", "defines neither main() nor mainImage(out vec4, in vec2)"},
    };
    for (const auto& c : cases) {
        for (const ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
            SCOPED_TRACE(testing::Message() << c.text << " on " << nameOf(dialect));
            // Every error must come out the same under both dialects.
            auto prepared = prepareShader(c.text, dialect);
            const std::string* error = std::get_if<std::string>(&prepared);
            // ASSERT stops this case if the file prepared without an error, before error is
            // dereferenced.
            ASSERT_NE(error, nullptr);
            // A prefix test: the first case spells out the whole message, and the others give only
            // its opening.
            EXPECT_EQ(error->rfind(c.expected, 0), 0u) << *error;
        }
    }
}

// GLSL ES has no uniform defaults: one nobody sets becomes a constant, one the player or the
// script sets loses its default. Desktop GLSL keeps the file as it is.
TEST(ShaderSource, UniformDefaultsBecomeConstantsOnEsUnlessSomethingSetsThem)
{
    // Appended after each case's declarations so every text is a complete file.
    const std::string main = "void main() { gl_FragColor = vec4(1.0); }\n";
    const struct {
        const char* what;
        std::string declarations;
        std::vector<std::string> setByScript;
        std::string onEs;
    } cases[] = {
        {"an unset default", "uniform float level = 0.5;\n", {}, "const float level = 0.5;\n"},
        {"a default the script sets", "uniform float level = 0.5;\n", {"level"}, "uniform float level;\n"},
        {"a default the player sets", "uniform float iTime = 0.0;\n", {}, "uniform float iTime;\n"},
        {"a list with a precision", "uniform highp vec3 tint = vec3(1.0, 0.5, 0.25), other;\n", {},
         "const highp vec3 tint = vec3(1.0, 0.5, 0.25); uniform highp vec3 other;\n"},
        {"a list, one of them set", "uniform float a = 1.0, b = 2.0;\n", {"b"}, "const float a = 1.0; uniform float b;\n"},
        {"an array", "uniform float weights[2] = float[2](0.25, 0.75);\n", {},
         "const float weights[2] = float[2](0.25, 0.75);\n"},
        {"no default", "uniform vec2 plain; // = not a default\n", {}, "uniform vec2 plain; // = not a default\n"},
        {"the word in a macro", "#define SETTING uniform\nfloat gain = 2.0;\n", {},
         "#define SETTING uniform\nfloat gain = 2.0;\n"},
        {"a default over two lines", "uniform vec3 tint = vec3(1.0, // red\n    0.5, 0.25); float after;\n", {},
         "const vec3 tint = vec3(1.0, 0.5, 0.25);\n float after;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.declarations + main;
        // On desktop GLSL the body must equal the input byte for byte.
        EXPECT_EQ(split(preparedOrFail(text, ShaderDialect::Desktop330, c.setByScript).fragmentSource).body, text);
        EXPECT_EQ(split(preparedOrFail(text, ShaderDialect::Es300, c.setByScript).fragmentSource).body, c.onEs + main);
    }
}

TEST(ShaderSource, DeclaredUniformsAreTheFilesOwnWithTheirTypes)
{
    // The commented-out declaration and iTime must not be listed. The precision qualifier must not
    // appear in the type, and a sampler counts 0 components.
    const std::string text = "uniform vec3 tint = vec3(1.0, 0.5, 0.25), other;\n"
                             "uniform mediump float speed; // uniform float commented;\n"
                             "uniform sampler2D picture;\nuniform float iTime;\n"
                             "void main() { gl_FragColor = vec4(tint * speed, 1.0); }\n";
    const struct {
        std::string name;
        std::string type;
        int components;
    } expected[] = {{"tint", "vec3", 3}, {"other", "vec3", 3}, {"speed", "float", 1}, {"picture", "sampler2D", 0}};
    for (const ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
        SCOPED_TRACE(nameOf(dialect));
        const std::vector<DeclaredUniform> uniforms = preparedOrFail(text, dialect).uniforms;
        // The order of expected is the order of declaration in the file, and it is the same for
        // both dialects.
        ASSERT_EQ(uniforms.size(), std::size(expected));
        for (std::size_t i = 0; i < uniforms.size(); ++i) {
            EXPECT_EQ(uniforms[i].name, expected[i].name);
            EXPECT_EQ(uniforms[i].type, expected[i].type);
            EXPECT_EQ(uniforms[i].components, expected[i].components);
        }
    }
}

} // namespace
