// Draws through the GL front layer in the browser and hands the frame to the page: per-vertex
// colours inside one glBegin, a display list, a wireframe quad, push/pop of enables. The test
// page (front-smoke.mjs) reads colours at known places.
#include <GL/gl.h>
#include <emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/GLSurface.h"
#include "web/WebFrames.h"

namespace {

EM_JS(void, handFrame, (const char* name, const void* pixels, int width, int height), {
    (Module.frames = Module.frames || {})[UTF8ToString(name)] =
        {pixels: HEAPU8.slice(pixels, pixels + width * height * 4), width: width, height: height};
});

constexpr int Width = 64;
constexpr int Height = 64;

// An axis-aligned rectangle in the z = 0 plane, corners counter-clockwise from bottom left.
void rectangle(GLenum mode, GLfloat left, GLfloat bottom, GLfloat right, GLfloat top)
{
    glBegin(mode);
    glVertex3f(left, bottom, 0);
    glVertex3f(right, bottom, 0);
    glVertex3f(right, top, 0);
    glVertex3f(left, top, 0);
    glEnd();
}

void drawScene(GLuint list)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Width, 0, Height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Left half: one quad, red on its left edge and green on its right, colours given per vertex
    // after the first (the emulation alone needs the same calls for every vertex).
    glBegin(GL_QUADS);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex3f(0, 0, 0);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glVertex3f(32, 0, 0);
    glVertex3f(32, 32, 0);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex3f(0, 32, 0);
    glEnd();
    // Top right: the display list, a blue quad.
    glCallList(list);
    // Top left: a white wireframe square; its middle stays black.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    rectangle(GL_QUADS, 4.5f, 36.5f, 27.5f, 59.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Bottom right: blending pushed on and popped off; the quad after the pop is opaque yellow.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glPopAttrib();
    glColor4f(1.0f, 1.0f, 0.0f, 0.5f);
    rectangle(GL_TRIANGLE_FAN, 32, 0, 64, 32);
}

GLuint makeList()
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    rectangle(GL_QUADS, 32, 32, 64, 64);
    glEndList();
    return list;
}

// Lit, the colour comes from the material: colour material makes the current colour the
// material (left, red); without it the material set by glMaterialfv (right, green).
void drawLit()
{
    const GLfloat light[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat dark[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat towardsViewer[] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat green[] = {0.0f, 1.0f, 0.0f, 1.0f};
    glClear(GL_COLOR_BUFFER_BIT);
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
    glLightfv(GL_LIGHT0, GL_AMBIENT, dark);
    glLightfv(GL_LIGHT0, GL_SPECULAR, dark);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    // The current normal, which every vertex of both quads takes.
    glNormal3f(0.0f, 0.0f, 1.0f);
    rectangle(GL_QUADS, 0, 0, 32, 64);
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, green);
    rectangle(GL_QUADS, 32, 0, 64, 64);
    glPopAttrib();
}

// A shader program made as the shader effect makes one: entry points from getProcAddress,
// desktop GLSL 3.30 compatibility with a uniform initialiser.
using platform::fetchEntryPoint;

void drawShaded()
{
    GLuint (*createShader)(GLenum) = nullptr;
    void (*shaderSource)(GLuint, GLsizei, const char* const*, const GLint*) = nullptr;
    void (*compileShader)(GLuint) = nullptr;
    GLuint (*createProgram)() = nullptr;
    void (*attachShader)(GLuint, GLuint) = nullptr;
    void (*linkProgram)(GLuint) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    GLint (*uniformLocation)(GLuint, const char*) = nullptr;
    void (*uniform3fv)(GLint, GLsizei, const GLfloat*) = nullptr;
    fetchEntryPoint("glCreateShader", &createShader);
    fetchEntryPoint("glShaderSource", &shaderSource);
    fetchEntryPoint("glCompileShader", &compileShader);
    fetchEntryPoint("glCreateProgram", &createProgram);
    fetchEntryPoint("glAttachShader", &attachShader);
    fetchEntryPoint("glLinkProgram", &linkProgram);
    fetchEntryPoint("glUseProgram", &useProgram);
    fetchEntryPoint("glGetUniformLocation", &uniformLocation);
    fetchEntryPoint("glUniform3fv", &uniform3fv);
    const char* vertex = "#version 330 compatibility\nout vec2 uv;\nvoid main()\n{\n    gl_Position = ftransform();\n"
                         "    uv = gl_MultiTexCoord0.xy;\n}\n";
    const char* fragment = "#version 330 compatibility\nuniform vec3 tint = vec3(1.0, 1.0, 1.0);\nin vec2 uv;\n#line 1\n"
                           "void main()\n{\n    gl_FragColor = vec4(tint, 1.0);\n}\n";
    const GLuint program = createProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = createShader(type);
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        attachShader(program, shader);
    }
    linkProgram(program);
    useProgram(program);
    const GLfloat magenta[] = {1.0f, 0.0f, 1.0f};
    uniform3fv(uniformLocation(program, "tint"), 1, magenta);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(64, 0, 0);
    glTexCoord2f(1, 1);
    glVertex3f(64, 64, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, 64, 0);
    glEnd();
    useProgram(0);
}

void handOver(const char* name)
{
    std::vector<unsigned char> pixels(Width * Height * 4);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    handFrame(name, pixels.data(), Width, Height);
}

} // namespace

int main()
{
    std::string error;
    auto surface = platform::GLSurface::create({"smoke", Width, Height}, &error);
    if (!surface) {
        EM_ASM({ Module.failure = UTF8ToString($0); }, error.c_str());
        return 1;
    }
    const GLuint list = makeList();
    drawScene(list);
    handOver("unlit");
    surface->swap();
    drawLit();
    handOver("lit");
    surface->swap();
    drawShaded();
    handOver("shaded");
    surface->swap();
    EM_ASM({ Module.done = true; });
    return 0;
}
