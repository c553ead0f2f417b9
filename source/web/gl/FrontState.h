#pragma once
// What the GL front layer keeps of the GL's state: the current vertex attributes, the vertices
// of an open glBegin, display lists, and what attribute push/pop puts back.
#include <GL/gl.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace frontgl {

inline constexpr int LightCount = 8;

struct Vertex {
    std::array<GLfloat, 3> position{};
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<GLfloat, 3> normal{0.0f, 0.0f, 1.0f};
    std::array<GLfloat, 2> texel{};
};

using Values = std::array<GLfloat, 4>;
using Key = std::pair<GLenum, GLenum>;

// The part of the state that glPushAttrib saves.
struct Attributes {
    GLbitfield mask = 0;
    std::map<GLenum, bool> enables;
    Vertex current;
    std::pair<GLenum, GLenum> blend{GL_ONE, GL_ZERO};
    GLenum polygonMode = GL_FILL;
    GLfloat lineWidth = 1.0f;
    std::array<GLint, 4> viewport{};
    std::pair<GLenum, GLenum> colourMaterial{GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE};
    std::map<Key, Values> materials; // by face and parameter
    std::map<Key, Values> lights;    // by light and parameter
};

class FrontState : public Attributes {
public:
    bool enabled(GLenum cap) const;
    void setEnabled(GLenum cap, bool on);
    void setMaterial(GLenum face, GLenum pname, const Values& values);
    void setLight(GLenum light, GLenum pname, const Values& values);
    void applyColourMaterial();
    // Draws the vertices of the glBegin that glEnd closes.
    void drawPrimitive();
    void pushAttributes(GLbitfield mask);
    void popAttributes();

    GLenum primitive = GL_POINTS;
    std::vector<Vertex> vertices;
    std::map<GLuint, std::vector<std::function<void()>>> lists;
    GLuint nextList = 1;
    GLuint compiling = 0;
    GLuint boundTexture = 0;
    std::map<GLuint, std::pair<GLint, GLint>> textureSizes;

private:
    std::vector<Attributes> saved;
};

// The primitive as the emulation draws it: triangles, lines, or the mode itself.
struct Batch {
    GLenum mode;
    std::vector<Vertex> vertices;
};
Batch assemble(GLenum primitive, GLenum polygonMode, const std::vector<Vertex>& vertices);

} // namespace frontgl
