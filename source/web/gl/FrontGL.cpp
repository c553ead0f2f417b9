/*
 * Implements the front_gl* entry points over one file-scope FrontState. Most calls first pass
 * through FRONT_RECORD: while a display list is compiling, the call is stored as a lambda with its
 * arguments copied and nothing reaches the GL; otherwise the call updates the state and, where the
 * emulation keeps the same setting, forwards it. Between front_glBegin and front_glEnd each vertex
 * copies the current colour, normal and texel, and front_glEnd hands the collected vertices to
 * FrontState::drawPrimitive. The bound texture, texture sizes and viewport are tracked here so
 * that queries and attribute pops can be answered from the front state.
 */
#define DEMOPLAYER_FRONT_GL_INSIDE
#include "web/gl/FrontGL.h"

#include <GL/glext.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "web/gl/FrontState.h"

namespace {

using frontgl::Vertex;

// The one state every entry point shares: the open glBegin, display lists and the attribute stack
// all live in it, so the order of calls matters.
frontgl::FrontState state;

// While a display list is being compiled, the calls go into it instead of the GL.
bool recorded(std::function<void()> call)
{
    // List name 0 means no list is compiling; front_glGenLists starts names at nextList, which
    // begins at 1, so a real list never has name 0.
    if (state.compiling == 0) {
        return false;
    }
    // The call is only stored, not run, so compiling acts as GL_COMPILE whatever mode glNewList
    // was given.
    state.lists[state.compiling].push_back(std::move(call));
    return true;
}

// The lambda captures by copy, so a pointer argument would keep only the pointer; callers with
// array arguments record a copy of the values instead (glMaterialfv, glLightfv, glMultMatrixf). On
// recording, the macro returns from the calling function, so the rest of it runs only when the
// list is replayed.
#define FRONT_RECORD(...)                                                                  \
    if (recorded([=] { __VA_ARGS__; })) {                                                  \
        return;                                                                            \
    }

// Sets the colour later vertices copy; with GL_COLOR_MATERIAL on, the colour also becomes the
// material for the face and parameter chosen by glColorMaterial.
void setCurrentColour(std::array<GLfloat, 4> colour)
{
    state.current.colour = colour;
    if (state.enabled(GL_COLOR_MATERIAL)) {
        state.applyColourMaterial();
    }
}

} // namespace

void front_glBegin(GLenum mode)
{
    FRONT_RECORD(front_glBegin(mode));
    // Starts a fresh vertex list; vertices left by a glBegin with no glEnd are dropped here.
    state.primitive = mode;
    state.vertices.clear();
}

void front_glEnd()
{
    FRONT_RECORD(front_glEnd());
    // drawPrimitive draws and then empties the vertex list; a recorded glEnd repeats the draw each
    // time its list is called.
    state.drawPrimitive();
}

void front_glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    FRONT_RECORD(front_glVertex3f(x, y, z));
    // Each vertex starts as a copy of the current attributes; e.g. glColor3f(1, 0, 0) followed by
    // two glVertex calls gives two red vertices.
    Vertex vertex = state.current;
    vertex.position = {x, y, z};
    state.vertices.push_back(vertex);
}

void front_glVertex3fv(const GLfloat* v) { front_glVertex3f(v[0], v[1], v[2]); }
void front_glVertex2f(GLfloat x, GLfloat y) { front_glVertex3f(x, y, 0.0f); }

void front_glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    FRONT_RECORD(front_glNormal3f(x, y, z));
    state.current.normal = {x, y, z};
}

void front_glNormal3fv(const GLfloat* v) { front_glNormal3f(v[0], v[1], v[2]); }

void front_glTexCoord2f(GLfloat s, GLfloat t)
{
    FRONT_RECORD(front_glTexCoord2f(s, t));
    state.current.texel = {s, t};
}

void front_glTexCoord2fv(const GLfloat* v) { front_glTexCoord2f(v[0], v[1]); }

void front_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    FRONT_RECORD(front_glColor4f(r, g, b, a));
    setCurrentColour({r, g, b, a});
}

void front_glColor3f(GLfloat r, GLfloat g, GLfloat b) { front_glColor4f(r, g, b, 1.0f); }

void front_glEnable(GLenum cap)
{
    FRONT_RECORD(front_glEnable(cap));
    state.setEnabled(cap, true);
}

void front_glDisable(GLenum cap)
{
    FRONT_RECORD(front_glDisable(cap));
    state.setEnabled(cap, false);
}

void front_glBindTexture(GLenum target, GLuint texture)
{
    FRONT_RECORD(front_glBindTexture(target, texture));
    state.boundTexture = texture;
    glBindTexture(target, texture);
}

void front_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    // GL_SHININESS takes one value, so only params[0] is read and the rest are zero; every other
    // parameter reads four.
    std::array<GLfloat, 4> values{params[0], 0.0f, 0.0f, 0.0f};
    if (pname != GL_SHININESS) {
        values = {params[0], params[1], params[2], params[3]};
    }
    // Recorded as a call on the state with the copied values, so the list does not depend on the
    // caller's array.
    FRONT_RECORD(state.setMaterial(face, pname, values));
    state.setMaterial(face, pname, values);
}

void front_glMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    front_glMaterialfv(face, pname, &param);
}

void front_glColorMaterial(GLenum face, GLenum mode)
{
    FRONT_RECORD(front_glColorMaterial(face, mode));
    state.colourMaterial = {face, mode};
    if (state.enabled(GL_COLOR_MATERIAL)) {
        state.applyColourMaterial();
    }
}

void front_glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    // GL_SPOT_DIRECTION has three components, so the fourth is zero and is not read from the
    // caller's array.
    std::array<GLfloat, 4> values{params[0], params[1], params[2], 0.0f};
    if (pname != GL_SPOT_DIRECTION) {
        values[3] = params[3];
    }
    FRONT_RECORD(state.setLight(light, pname, values));
    state.setLight(light, pname, values);
}

void front_glPolygonMode(GLenum face, GLenum mode)
{
    FRONT_RECORD(front_glPolygonMode(face, mode));
    // Kept only in the front state, for both faces alike: assemble turns polygons into line pairs
    // when the mode is GL_LINE.
    state.polygonMode = mode;
}

void front_glLineWidth(GLfloat width)
{
    FRONT_RECORD(front_glLineWidth(width));
    state.lineWidth = width;
}

void front_glBlendFunc(GLenum source, GLenum destination)
{
    FRONT_RECORD(front_glBlendFunc(source, destination));
    // Kept so that glPopAttrib with GL_COLOR_BUFFER_BIT can send the old pair again.
    state.blend = {source, destination};
    glBlendFunc(source, destination);
}

void front_glShadeModel(GLenum mode)
{
    FRONT_RECORD(front_glShadeModel(mode));
    glShadeModel(mode);
}

void front_glMatrixMode(GLenum mode)
{
    FRONT_RECORD(front_glMatrixMode(mode));
    glMatrixMode(mode);
}

void front_glLoadIdentity()
{
    FRONT_RECORD(front_glLoadIdentity());
    glLoadIdentity();
}

void front_glPushMatrix()
{
    FRONT_RECORD(front_glPushMatrix());
    glPushMatrix();
}

void front_glPopMatrix()
{
    FRONT_RECORD(front_glPopMatrix());
    glPopMatrix();
}

void front_glMultMatrixf(const GLfloat* m)
{
    // The matrix is copied before recording because the lambda would otherwise keep only the
    // caller's pointer.
    std::array<GLfloat, 16> matrix;
    std::copy(m, m + 16, matrix.begin());
    FRONT_RECORD(glMultMatrixf(matrix.data()));
    glMultMatrixf(m);
}

void front_glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    FRONT_RECORD(front_glTranslatef(x, y, z));
    glTranslatef(x, y, z);
}

void front_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    FRONT_RECORD(front_glRotatef(angle, x, y, z));
    glRotatef(angle, x, y, z);
}

void front_glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    FRONT_RECORD(front_glScalef(x, y, z));
    glScalef(x, y, z);
}

GLuint front_glGenLists(GLsizei range)
{
    // Names are handed out in rising order from nextList and never given again; e.g. range 3 on a
    // fresh state returns 1 and reserves 1 to 3, and the next call returns 4.
    const GLuint first = state.nextList;
    for (GLsizei i = 0; i < range; ++i) {
        // operator[] creates an empty list for each name, so a reserved list called before it is
        // compiled replays nothing.
        state.lists[state.nextList++];
    }
    return first;
}

void front_glNewList(GLuint list, GLenum)
{
    // Clearing first makes a recompile replace the list's calls rather than add to them.
    state.lists[list].clear();
    state.compiling = list;
}

void front_glEndList() { state.compiling = 0; }

void front_glCallList(GLuint list)
{
    // Recorded by name, so the called list's contents are looked up at replay, not copied now.
    FRONT_RECORD(front_glCallList(list));
    const auto found = state.lists.find(list);
    if (found == state.lists.end()) {
        return;
    }
    for (const auto& call : found->second) {
        call();
    }
}

void front_glDeleteLists(GLuint list, GLsizei range)
{
    // Erasing an absent name does nothing, so ranges with gaps or unknown names are accepted.
    for (GLsizei i = 0; i < range; ++i) {
        state.lists.erase(list + static_cast<GLuint>(i));
    }
}

// Push saves the front state with the mask; pop puts back only the groups that mask names.
void front_glPushAttrib(GLbitfield mask) { state.pushAttributes(mask); }
void front_glPopAttrib() { state.popAttributes(); }

void front_glGetIntegerv(GLenum pname, GLint* params)
{
    if (pname == GL_MAX_LIGHTS) {
        *params = frontgl::LightCount;
        return;
    }
    glGetIntegerv(pname, params);
}

void front_glGetTexLevelParameteriv(GLenum, GLint, GLenum pname, GLint* params)
{
    // Answers from the size recorded at level 0 for the bound texture; target and level are
    // ignored. An unknown texture gives 0, and any pname other than GL_TEXTURE_WIDTH gives the
    // height.
    const auto size = state.textureSizes.find(state.boundTexture);
    const bool known = size != state.textureSizes.end();
    *params = !known ? 0 : pname == GL_TEXTURE_WIDTH ? size->second.first : size->second.second;
}

void front_glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    // WebGL has no GL_CLAMP; with no texture border the two sample alike.
    glTexParameteri(target, pname, param == GL_CLAMP ? GL_CLAMP_TO_EDGE : param);
}

void front_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLint border, GLenum format, GLenum type, const void* pixels)
{
    // The old component counts name the formats WebGL wants spelled out.
    if (internalFormat == 3 || internalFormat == 4) {
        // e.g. 3 becomes GL_RGB; other values, GL_RGB itself included, pass through unchanged.
        internalFormat = internalFormat == 3 ? GL_RGB : GL_RGBA;
    }
    // Only level 0 sets the recorded size, so smaller mipmap levels uploaded later leave it as it
    // is; the size goes to whichever texture front_glBindTexture last bound.
    if (level == 0) {
        state.textureSizes[state.boundTexture] = {width, height};
    }
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void front_glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLint border)
{
    // The canvas, like the desktop window, has no alpha channel: its copy reads alpha as one.
    if (internalFormat == GL_RGBA || internalFormat == 4) {
        // The legacy count 4 is caught as well as GL_RGBA; a count of 3 passes through unchanged.
        internalFormat = GL_RGB;
    }
    if (level == 0) {
        state.textureSizes[state.boundTexture] = {width, height};
    }
    glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border);
}

// WebGL reads the frame being drawn, which is the back buffer the desktop code names.
void front_glReadBuffer(GLenum) {}

void front_glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // Kept so that glPopAttrib with GL_VIEWPORT_BIT can put the old viewport back.
    state.viewport = {x, y, width, height};
    glViewport(x, y, width, height);
}

// Only texture unit 0 takes coordinates: no effect draws with a second unit.
void front_glMultiTexCoord2fEntry(GLenum unit, GLfloat s, GLfloat t)
{
    // Coordinates for any other unit are dropped rather than put on unit 0.
    if (unit == GL_TEXTURE0) {
        front_glTexCoord2f(s, t);
    }
}
