#pragma once
// Desktop GLSL as the shader effect writes it (1.10 to 3.30 compatibility, vertex and fragment)
// turned into GLSL ES 1.00, which WebGL 2 takes and the GL emulation rewrites for its own
// attributes (ftransform, gl_MultiTexCoord0).
#include <GL/gl.h>

#include <string>

namespace frontgl {

std::string toWebShader(const std::string& desktop, bool vertex);

} // namespace frontgl

// Entry points handed out by the window's getProcAddress in place of the GL's own.
void front_glShaderSourceEntry(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
GLuint front_glCreateShaderEntry(GLenum type);
