/*
 * Compiles and links GL shader programs through entry points beyond GL 1.1, which gl() fetches
 * once into a static table. link first checks that every entry point was found, then compiles both
 * stages, links them and deletes the shader objects. Any failure becomes a null result with the
 * GL's log. ShaderProgram owns its program name and deletes it when destroyed. The uniform and
 * texture-unit setters act on whichever program is in use, so use must come before them.
 */
#include "media/ShaderProgram.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/GLSurface.h"

namespace {

// The entry points beyond GL 1.1, looked up once in the context that first asks.
struct ShaderFunctions {
    // A pointer left null marks a missing function for complete().
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLUNIFORM1FVPROC uniform1fv = nullptr;
    PFNGLUNIFORM2FVPROC uniform2fv = nullptr;
    PFNGLUNIFORM3FVPROC uniform3fv = nullptr;
    PFNGLUNIFORM4FVPROC uniform4fv = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;

    // Every pointer must be non-null. link checks this before its first GL call, so a GL without
    // shaders gets a message instead of a call through a null pointer.
    bool complete() const
    {
        return createShader && shaderSource && compileShader && getShaderiv && getShaderInfoLog && deleteShader &&
               createProgram && attachShader && linkProgram && getProgramiv && getProgramInfoLog && deleteProgram &&
               useProgram && getUniformLocation && uniform1fv && uniform2fv && uniform3fv &&
               uniform4fv && uniform1i && activeTexture;
    }
};

using platform::fetchEntryPoint;

const ShaderFunctions& gl()
{
    // A function-local static is initialised once, so the lookups run on the first call and every
    // later call shares their result.
    static const ShaderFunctions functions = [] {
        ShaderFunctions found;
        fetchEntryPoint("glCreateShader", &found.createShader);
        fetchEntryPoint("glShaderSource", &found.shaderSource);
        fetchEntryPoint("glCompileShader", &found.compileShader);
        fetchEntryPoint("glGetShaderiv", &found.getShaderiv);
        fetchEntryPoint("glGetShaderInfoLog", &found.getShaderInfoLog);
        fetchEntryPoint("glDeleteShader", &found.deleteShader);
        fetchEntryPoint("glCreateProgram", &found.createProgram);
        fetchEntryPoint("glAttachShader", &found.attachShader);
        fetchEntryPoint("glLinkProgram", &found.linkProgram);
        fetchEntryPoint("glGetProgramiv", &found.getProgramiv);
        fetchEntryPoint("glGetProgramInfoLog", &found.getProgramInfoLog);
        fetchEntryPoint("glDeleteProgram", &found.deleteProgram);
        fetchEntryPoint("glUseProgram", &found.useProgram);
        fetchEntryPoint("glGetUniformLocation", &found.getUniformLocation);
        fetchEntryPoint("glUniform1fv", &found.uniform1fv);
        fetchEntryPoint("glUniform2fv", &found.uniform2fv);
        fetchEntryPoint("glUniform3fv", &found.uniform3fv);
        fetchEntryPoint("glUniform4fv", &found.uniform4fv);
        fetchEntryPoint("glUniform1i", &found.uniform1i);
        fetchEntryPoint("glActiveTexture", &found.activeTexture);
        return found;
    }();
    return functions;
}

// The info log of a shader or a program, through the pair of calls for its kind.
template <typename GetInteger, typename GetLog>
std::string infoLog(GLuint object, GetInteger getInteger, GetLog getLog)
{
    GLint length = 0;
    // GL_INFO_LOG_LENGTH counts the terminating null: a length of 12 gets 11 characters written,
    // and the resize to `written` drops the trailing null.
    getInteger(object, GL_INFO_LOG_LENGTH, &length);
    // No log (length 0) gives an empty string rather than a zero-sized read.
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// 0 when it does not compile, with the messages in *log.
GLuint compile(GLenum stage, const std::string& source, std::string* log)
{
    const GLuint shader = gl().createShader(stage);
    const GLchar* text = source.c_str();
    // One string with a null length pointer, so the GL reads the source up to the terminating null
    // that c_str provides.
    gl().shaderSource(shader, 1, &text, nullptr);
    gl().compileShader(shader);
    GLint compiled = GL_FALSE;
    gl().getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // A failed shader is deleted here, so callers only clean up shaders that compiled.
    if (compiled != GL_TRUE) {
        *log = infoLog(shader, gl().getShaderiv, gl().getShaderInfoLog);
        gl().deleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::link(const std::string& vertexSource, const std::string& fragmentSource,
                                                   std::string* log)
{
    if (!gl().complete()) {
        *log = "this GL has no shaders (glCreateShader and the rest are missing)";
        return nullptr;
    }
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (vertex == 0) {
        return nullptr;
    }
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (fragment == 0) {
        // Only the vertex shader is left to delete, since compile already deleted the failed
        // fragment shader.
        gl().deleteShader(vertex);
        return nullptr;
    }
    const GLuint program = gl().createProgram();
    gl().attachShader(program, vertex);
    gl().attachShader(program, fragment);
    gl().linkProgram(program);
    // The program keeps what it linked; the shaders go with it.
    gl().deleteShader(vertex);
    gl().deleteShader(fragment);
    GLint linked = GL_FALSE;
    gl().getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        *log = infoLog(program, gl().getProgramiv, gl().getProgramInfoLog);
        gl().deleteProgram(program);
        return nullptr;
    }
    return std::unique_ptr<ShaderProgram>(new ShaderProgram(program));
}

ShaderProgram::~ShaderProgram()
{
    gl().deleteProgram(glName);
}

void ShaderProgram::use() const
{
    gl().useProgram(glName);
}

void ShaderProgram::useNone()
{
    gl().useProgram(0);
}

int ShaderProgram::uniformLocation(const std::string& name) const
{
    return gl().getUniformLocation(glName, name.c_str());
}

void ShaderProgram::setFloats(int location, int components, int elements, const float* values)
{
    // Any count outside 1 to 3, 0 or 5 among them, takes the four-component call, so values must
    // then hold 4 x elements floats.
    switch (components) {
    case 1:
        gl().uniform1fv(location, elements, values);
        break;
    case 2:
        gl().uniform2fv(location, elements, values);
        break;
    case 3:
        gl().uniform3fv(location, elements, values);
        break;
    default:
        gl().uniform4fv(location, elements, values);
        break;
    }
}

void ShaderProgram::setInt(int location, int value)
{
    gl().uniform1i(location, value);
}

void ShaderProgram::selectTextureUnit(int unit)
{
    // Units count from GL_TEXTURE0, so unit 2 selects GL_TEXTURE2.
    gl().activeTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
}
