/*
 * Rewrites desktop GLSL into GLSL ES 1.00 on its way into glShaderSource.
 * front_glCreateShaderEntry records each shader's type, and front_glShaderSourceEntry joins the
 * source strings, rewrites them with a series of regex replacements chosen by that type, and
 * passes the result on as one string.
 */
#define DEMOPLAYER_FRONT_GL_INSIDE
#define GL_GLEXT_PROTOTYPES
#include "web/gl/FrontShaders.h"

#include <GL/glext.h>

#include <map>
#include <regex>

namespace {

// A shader not created through front_glCreateShaderEntry reads as type 0 here, so its source is
// rewritten as fragment code.
std::map<GLuint, GLenum> shaderTypes;

std::string replaced(const std::string& text, const char* pattern, const char* with)
{
    return std::regex_replace(text, std::regex(pattern), with);
}

} // namespace

namespace frontgl {

std::string toWebShader(const std::string& desktop, bool vertex)
{
    // GLSL ES 1.00 has no #version line; the line stays, empty, so that numbering holds.
    std::string text = replaced(desktop, R"((^|\n)[ \t]*#[ \t]*version[^\n]*)", "$1");
    // ES has no uniform initialisers: the script sets each value (an unset one reads 0).
    text = replaced(text, R"((\buniform\s+[^;=]*?)\s*=\s*[^;]*;)", "$1;");
    // Only a declaration at the start of a line is rewritten: out in vertex code, in in fragment
    // code.
    text = replaced(text, vertex ? R"((^|\n)([ \t]*)out\s)" : R"((^|\n)([ \t]*)in\s)", "$1$2varying ");
    if (!vertex) {
        text = replaced(text, R"(\btexture\s*\()", "texture2D(");
    }
    return text;
}

} // namespace frontgl

void front_glShaderSourceEntry(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string desktop;
    for (GLsizei i = 0; i < count; ++i) {
        desktop += lengths != nullptr && lengths[i] >= 0 ? std::string(strings[i], static_cast<std::size_t>(lengths[i]))
                                                         : std::string(strings[i]);
    }
    const std::string web = frontgl::toWebShader(desktop, shaderTypes[shader] == GL_VERTEX_SHADER);
    const GLchar* source = web.c_str();
    glShaderSource(shader, 1, &source, nullptr);
}

GLuint front_glCreateShaderEntry(GLenum type)
{
    const GLuint shader = glCreateShader(type);
    shaderTypes[shader] = type;
    return shader;
}
