#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/DrawState.h"
#include "render/Matrix.h"

namespace render {

class Backend;
class Mesh;
class Program;
class TextureObject;
struct DrawUniforms;
struct MeshCommand;

// GL 1.x's way of drawing, over one batched back end in the common subset of OpenGL 3.3 core
// and OpenGL ES 3.0 / WebGL 2. One renderer belongs to one GL context; everything that draws
// asks `current()` for the renderer of the context in use.
class Renderer {
public:
    // Made once the context is current; released before the context goes.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // True on OpenGL ES (and WebGL).
    bool isEmbedded() const;
    int largestTextureSide() const;
    int largestFrameSide() const;
    // How many textures a fragment can read at once.
    int textureUnitsAvailable() const;

    // State.
    void enable(Capability capability);
    void disable(Capability capability);
    void set(Capability capability, bool on);
    bool isEnabled(Capability capability) const;
    void blendFunc(BlendFactor source, BlendFactor destination);
    void depthFunc(DepthFunction function);
    void viewport(int x, int y, int width, int height);
    Box viewport() const { return state.viewport; }
    void scissor(int x, int y, int width, int height);
    void clearColor(float red, float green, float blue, float alpha);
    Rgba clearColor() const { return state.clearColor; }
    void clearDepth(float depth);
    void clearStencil(int value);
    void clear(unsigned bits);
    // The texture unit that bindTexture and enable(Texture2D) act on (0 to BindableUnits - 1;
    // texturing can be enabled on the first TextureUnits only).
    void activeTexture(int unit);
    // 0 unbinds.
    void bindTexture(std::uint32_t texture);
    void bindTexture(const TextureObject& texture);
    std::uint32_t boundTexture(int unit) const;
    // The size of a texture made through TextureObject; {0, 0} for any other name.
    std::pair<int, int> textureSize(std::uint32_t texture) const;
    // Polygons drawn as their edges.
    void wireframe(bool on);
    void lineWidth(float width);

    // What glPushAttrib kept and glPopAttrib put back, as one value.
    DrawState saveState() const;
    void restoreState(const DrawState& saved);

    // Matrices, kept here rather than in the GL.
    void matrixMode(MatrixMode mode);
    MatrixMode matrixMode() const;
    void pushMatrix();
    void popMatrix();
    void loadIdentity();
    void loadMatrix(const Matrix& matrix);
    void multMatrix(const Matrix& matrix);
    void translate(float x, float y, float z);
    void rotate(float degrees, float x, float y, float z);
    void scale(float x, float y, float z);
    void ortho(double left, double right, double bottom, double top, double near, double far);
    void perspective(double fovYDegrees, double aspect, double near, double far);
    const Matrix& projection() const;
    const Matrix& modelView() const;

    // Lighting, with GL's per-vertex rules.
    void light(int index, const Light& light);
    // Sets a light's position as glLightfv(GL_POSITION) does: through the modelview in force.
    void lightPosition(int index, const std::array<float, 4>& position);
    void enableLight(int index, bool on);
    void material(const Material& material);
    const Material& currentMaterial() const { return state.material; }

    // Immediate mode, batched.
    void begin(Primitive primitive);
    void end();
    void color(float red, float green, float blue, float alpha = 1.0f);
    void color(const Rgba& rgba) { color(rgba.red, rgba.green, rgba.blue, rgba.alpha); }
    Rgba currentColor() const { return state.color; }
    void normal(float x, float y, float z);
    void texCoord(float s, float t);
    // The coordinate for a texture unit other than the first.
    void multiTexCoord(int unit, float s, float t);
    void vertex(float x, float y, float z = 0.0f);

    // Meshes: what is drawn between beginMesh and endMesh, state changes included, is recorded
    // instead of drawn, to be drawn again as often as asked.
    void beginMesh();
    std::unique_ptr<Mesh> endMesh();
    void drawMesh(const Mesh& mesh);

    // A user program draws the quad from (-1,-1) to (1,1) in clip space; the vertex stage
    // gets it as attribute `position` (vec2).
    void drawWithProgram(const Program& program);
    void useProgram(const Program& program);
    void setUniformFloats(int location, int components, int elements, const float* values);
    void setUniformInt(int location, int value);

    // Everything batched so far goes to the GL; before reading or copying the frame.
    void flush();
    // Before a swap: everything batched goes to the GL, and the GL is told to start on it. An
    // offscreen (pbuffer) surface's swap does not flush, and a headless run would otherwise queue
    // its frames unrendered and pay for them all when the context goes.
    void endFrame();
    // Waits until the GL has drawn everything given so far: for timing a frame.
    void finish();
    // The frame's RGB or RGBA bytes of the area, rows bottom first; into memory of the caller's.
    void readPixels(const Box& area, bool withAlpha, std::uint8_t* into);

    // The renderer of the current context; there must be one.
    static Renderer& current();
    static bool hasCurrent();

private:
    struct Recording;

    DrawUniforms drawUniforms() const;
    void drawRun(const Mesh& mesh, const MeshCommand& run);
    void setLight(int index, const Light& changed);
    void emitPrimitive();
    void emitTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    void emitLine(const Vertex& a, const Vertex& b);
    void emitWideLine(const Vertex& a, const Vertex& b);
    void drawVertices(const std::vector<Vertex>& vertices, bool lines);
    void stateChanging();
    Matrix& top();
    void applyCapability(Capability capability, bool on);

    DrawState state;
    std::array<std::uint32_t, BindableUnits> textures{};
    int unit = 0;
    MatrixMode mode = MatrixMode::ModelView;
    std::vector<Matrix> projectionStack;
    std::vector<Matrix> modelViewStack;
    // Projection times modelview, for the lines drawn as quads; worked out again after a change.
    Matrix clipTransform{1.0f};
    bool clipTransformKnown = false;
    Primitive primitive = Primitive::Triangles;
    bool inPrimitive = false;
    Vertex pending{};
    std::vector<Vertex> primitiveVertices;
    std::vector<Vertex> triangles;
    std::vector<Vertex> lines;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<Backend> backend;
};

inline Renderer& current() { return Renderer::current(); }

} // namespace render
