/*
 * Emulates fixed-function GL on top of a Backend. It keeps a shadow DrawState, matrix stacks and
 * texture bindings, and turns immediate-mode begin/vertex/end calls into batched triangles and
 * lines. Batches reach the Backend only through flush. Each call that would change what the batch
 * is drawn with first checks for a real change, then calls stateChanging, so every batch draws
 * under one state. Between beginMesh and endMesh, triangles and some state calls are recorded into
 * a Mesh instead of drawn, and drawMesh replays them through the same entry points.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "render/Backend.h"
#include "render/Mesh.h"
#include "render/Program.h"
#include "render/TextureObject.h"

namespace render {

namespace {

// The Renderer that current returns. The newest constructor sets it, and only that Renderer's
// destructor clears it.
Renderer* installed = nullptr;

constexpr double Pi = 3.14159265358979323846;

// GL_MAX_TEXTURE_SIZE and friends, as the back end's GL numbers them.
constexpr unsigned MaxTextureSize = 0x0D33;
constexpr unsigned MaxRenderbufferSize = 0x84E8;
constexpr unsigned MaxViewportDims = 0x0D3A;
constexpr unsigned MaxTextureImageUnits = 0x8872;

} // namespace

// Holds a mesh being recorded. runStart is where the vertices not yet covered by a Draw step
// begin. colorGiven, once set by color, stays set for the rest of the recording.
struct Renderer::Recording {
    std::unique_ptr<Mesh> mesh;
    DrawState before;
    int unitBefore = 0;
    bool colorGiven = false;
    std::size_t runStart = 0;

    // The vertices given since the last state change become one draw step.
    void closeRun()
    {
        const std::size_t end = mesh->vertices.size();
        if (end > runStart) {
            // For example, with runStart 6 and 12 vertices, the step covers first 6 and count 6,
            // and runStart becomes 12.
            Mesh::Command draw{Mesh::Step::Draw};
            draw.first = runStart;
            draw.count = end - runStart;
            draw.ownColors = colorGiven;
            mesh->commands.push_back(draw);
            runStart = end;
        }
    }

    void add(const Mesh::Command& command)
    {
        // Closing the run first keeps the order: vertices given before this command are drawn
        // before it acts on replay.
        closeRun();
        mesh->commands.push_back(command);
    }
};

Renderer::Renderer() : backend(std::make_unique<Backend>())
{
    // Lets the Backend have the batched vertices drawn by calling back into flush.
    backend->flushBatch = [this] { flush(); };
    // Each stack starts with one identity matrix. popMatrix never removes the last, so back()
    // always exists.
    projectionStack.emplace_back(1.0f);
    modelViewStack.emplace_back(1.0f);
    installed = this;
}

Renderer::~Renderer()
{
    if (installed == this) {
        installed = nullptr;
    }
}

Renderer& Renderer::current()
{
    if (installed == nullptr) {
        throw std::logic_error("drawing with no renderer for the GL context");
    }
    return *installed;
}

bool Renderer::hasCurrent() { return installed != nullptr; }

bool Renderer::isEmbedded() const { return backend->isEmbedded(); }

int Renderer::largestTextureSide() const { return backend->integer(MaxTextureSize); }

int Renderer::textureUnitsAvailable() const { return backend->integer(MaxTextureImageUnits); }

int Renderer::largestFrameSide() const
{
    const int sides[] = {backend->integer(MaxRenderbufferSize), backend->integer(MaxTextureSize),
                         backend->integer(MaxViewportDims)};
    // A frame must fit all three limits, so the smallest wins. For example, limits of 16384, 8192
    // and 16384 give 8192.
    return std::min({sides[0], sides[1], sides[2]});
}

// Anything that changes what the batched vertices would be drawn with sends them first.
void Renderer::stateChanging()
{
    if (!triangles.empty() || !lines.empty()) {
        flush();
    }
}

void Renderer::enable(Capability capability) { set(capability, true); }
void Renderer::disable(Capability capability) { set(capability, false); }

void Renderer::set(Capability capability, bool on)
{
    // While recording, the change is only stored in the mesh and leaves the current state alone.
    // It acts when drawMesh replays it.
    if (recording) {
        Mesh::Command command{on ? Mesh::Step::Enable : Mesh::Step::Disable};
        command.capability = capability;
        recording->add(command);
        return;
    }
    // Setting what is already set changes nothing, and must not break the batch.
    if (isEnabled(capability) == on && capability != Capability::Texture2D) {
        return;
    }
    // Texture2D is tracked per unit, so it is checked here rather than through isEnabled above. A
    // selected unit at or past TextureUnits has no texturing flag, and the call is ignored.
    if (capability == Capability::Texture2D && (unit >= TextureUnits || state.textured[static_cast<std::size_t>(unit)] == on)) {
        return;
    }
    stateChanging();
    applyCapability(capability, on);
}

void Renderer::applyCapability(Capability capability, bool on)
{
    switch (capability) {
    case Capability::Blend: state.blend = on; break;
    case Capability::DepthTest: state.depthTest = on; break;
    case Capability::DepthWrite: state.depthWrite = on; break;
    case Capability::ScissorTest: state.scissorTest = on; break;
    case Capability::StencilTest: state.stencilTest = on; break;
    case Capability::CullFace: state.cullFace = on; break;
    // Lighting, colour material and texturing exist only in the uniforms built by drawUniforms, so
    // they return before the Backend is told.
    case Capability::Lighting: state.lighting = on; return;
    case Capability::ColorMaterial: state.colorMaterial = on; return;
    case Capability::Texture2D:
        if (unit < TextureUnits) {
            state.textured[static_cast<std::size_t>(unit)] = on;
        }
        return;
    }
    backend->setCapability(capability, on);
}

bool Renderer::isEnabled(Capability capability) const
{
    switch (capability) {
    case Capability::Blend: return state.blend;
    case Capability::DepthTest: return state.depthTest;
    case Capability::DepthWrite: return state.depthWrite;
    case Capability::ScissorTest: return state.scissorTest;
    case Capability::StencilTest: return state.stencilTest;
    case Capability::CullFace: return state.cullFace;
    case Capability::Lighting: return state.lighting;
    case Capability::ColorMaterial: return state.colorMaterial;
    case Capability::Texture2D: return unit < TextureUnits && state.textured[static_cast<std::size_t>(unit)];
    }
    return false;
}

void Renderer::blendFunc(BlendFactor source, BlendFactor destination)
{
    if (state.blendSource == source && state.blendDestination == destination) {
        return;
    }
    stateChanging();
    state.blendSource = source;
    state.blendDestination = destination;
    backend->blendFunc(source, destination);
}

void Renderer::depthFunc(DepthFunction function)
{
    if (state.depthFunction == function) {
        return;
    }
    stateChanging();
    state.depthFunction = function;
    backend->depthFunc(function);
}

void Renderer::viewport(int x, int y, int width, int height)
{
    // GL refuses a negative size and keeps the last rectangle.
    if (width < 0 || height < 0 || state.viewport == Box{x, y, width, height}) {
        return;
    }
    stateChanging();
    state.viewport = {x, y, width, height};
    backend->viewport(state.viewport);
}

void Renderer::scissor(int x, int y, int width, int height)
{
    if (width < 0 || height < 0 || state.scissor == Box{x, y, width, height}) {
        return;
    }
    stateChanging();
    state.scissor = {x, y, width, height};
    backend->scissor(state.scissor);
}

void Renderer::clearColor(float red, float green, float blue, float alpha)
{
    // Clear values take effect only at clear, so setting them neither flushes nor reaches the
    // Backend.
    state.clearColor = {red, green, blue, alpha};
}

void Renderer::clearDepth(float depth) { state.clearDepth = depth; }

void Renderer::clearStencil(int value) { state.clearStencil = value; }

void Renderer::clear(unsigned bits)
{
    // Batched vertices are drawn before the clear. Otherwise they would be drawn after it and
    // survive it.
    flush();
    backend->clear(bits, state.clearColor, state.clearDepth, state.clearStencil);
}

void Renderer::activeTexture(int index)
{
    if (recording) {
        Mesh::Command command{Mesh::Step::SelectUnit};
        command.unit = index;
        recording->add(command);
    }
    // The unit is selected even while recording, and endMesh restores the one selected before
    // beginMesh. A negative index selects unit 0, and one past the range selects the last unit.
    unit = std::clamp(index, 0, BindableUnits - 1);
}

void Renderer::bindTexture(std::uint32_t texture)
{
    if (recording) {
        Mesh::Command command{Mesh::Step::BindTexture};
        command.texture = texture;
        recording->add(command);
        return;
    }
    if (textures[static_cast<std::size_t>(unit)] == texture) {
        return;
    }
    stateChanging();
    textures[static_cast<std::size_t>(unit)] = texture;
    backend->bindTexture(unit, texture);
}

void Renderer::bindTexture(const TextureObject& texture) { bindTexture(texture.name()); }

std::uint32_t Renderer::boundTexture(int index) const
{
    // An index outside the bindable units reports texture 0.
    return index < 0 || index >= BindableUnits ? 0 : textures[static_cast<std::size_t>(index)];
}

std::pair<int, int> Renderer::textureSize(std::uint32_t texture) const
{
    const auto found = backend->textureSizes.find(texture);
    // Sizes come from the Backend's table, and a name it has not recorded gives 0 x 0.
    return found == backend->textureSizes.end() ? std::pair<int, int>{0, 0} : found->second;
}

void Renderer::wireframe(bool on)
{
    if (state.wireframe == on) {
        return;
    }
    stateChanging();
    // Wireframe is applied by the Renderer itself when it emits primitives, so the Backend needs
    // no call. The flush keeps already batched triangles solid.
    state.wireframe = on;
}

void Renderer::lineWidth(float width)
{
    if (state.lineWidth == width) {
        return;
    }
    stateChanging();
    // The width decides in emitLine whether lines become triangles, so the batch built under the
    // old width is sent first.
    state.lineWidth = width;
}

DrawState Renderer::saveState() const { return state; }

void Renderer::restoreState(const DrawState& saved)
{
    // Sets the Backend straight from saved instead of going through set, which skips the per-call
    // change checks. Capabilities are sent only where they differ, while blend, depth, viewport
    // and scissor are sent every time.
    stateChanging();
    const DrawState now = state;
    state = saved;
    // color is called so that the pending vertex colour follows the restored one, which assigning
    // state alone would not do.
    color(saved.color);
    const auto restore = [&](Capability capability, bool was, bool is) {
        if (was != is) {
            backend->setCapability(capability, is);
        }
    };
    restore(Capability::Blend, now.blend, saved.blend);
    restore(Capability::DepthTest, now.depthTest, saved.depthTest);
    restore(Capability::DepthWrite, now.depthWrite, saved.depthWrite);
    restore(Capability::ScissorTest, now.scissorTest, saved.scissorTest);
    restore(Capability::StencilTest, now.stencilTest, saved.stencilTest);
    restore(Capability::CullFace, now.cullFace, saved.cullFace);
    backend->blendFunc(saved.blendSource, saved.blendDestination);
    backend->depthFunc(saved.depthFunction);
    backend->viewport(saved.viewport);
    backend->scissor(saved.scissor);
}

// Matrices.

Matrix& Renderer::top()
{
    return mode == MatrixMode::Projection ? projectionStack.back() : modelViewStack.back();
}

const Matrix& Renderer::projection() const { return projectionStack.back(); }
const Matrix& Renderer::modelView() const { return modelViewStack.back(); }

void Renderer::matrixMode(MatrixMode newMode) { mode = newMode; }

MatrixMode Renderer::matrixMode() const { return mode; }

void Renderer::pushMatrix()
{
    std::vector<Matrix>& stack = mode == MatrixMode::Projection ? projectionStack : modelViewStack;
    stack.push_back(stack.back());
}

void Renderer::popMatrix()
{
    std::vector<Matrix>& stack = mode == MatrixMode::Projection ? projectionStack : modelViewStack;
    // Popping the last one is an error GL ignores.
    if (stack.size() > 1) {
        // Popping back to an equal matrix changes nothing drawn, so the batch is kept.
        if (stack[stack.size() - 2] != stack.back()) {
            stateChanging();
            // emitWideLine caches projection * modelView, and every matrix change marks that cache
            // stale.
            clipTransformKnown = false;
        }
        stack.pop_back();
    }
}

void Renderer::loadIdentity() { loadMatrix(Matrix(1.0f)); }

void Renderer::loadMatrix(const Matrix& matrix)
{
    if (top() == matrix) {
        return;
    }
    stateChanging();
    top() = matrix;
    clipTransformKnown = false;
}

// Post-multiplies as glMultMatrix does, so the new matrix acts on vertices before the old one.
void Renderer::multMatrix(const Matrix& matrix) { loadMatrix(top() * matrix); }

void Renderer::translate(float x, float y, float z) { multMatrix(glm::translate(Matrix(1.0f), glm::vec3(x, y, z))); }

void Renderer::rotate(float degrees, float x, float y, float z)
{
    const glm::vec3 axis(x, y, z);
    // A zero axis has no direction to rotate about, so the call is ignored.
    if (glm::length(axis) == 0.0f) {
        return;
    }
    multMatrix(glm::rotate(Matrix(1.0f), glm::radians(degrees), axis));
}

void Renderer::scale(float x, float y, float z) { multMatrix(glm::scale(Matrix(1.0f), glm::vec3(x, y, z))); }

void Renderer::ortho(double left, double right, double bottom, double top, double near, double far)
{
    Matrix matrix(1.0f);
    // Builds the glOrtho matrix. For example, left 0 and right 640 give scale 2/640 and offset -1,
    // mapping x 0 to -1 and x 640 to 1.
    matrix[0][0] = static_cast<float>(2.0 / (right - left));
    matrix[1][1] = static_cast<float>(2.0 / (top - bottom));
    matrix[2][2] = static_cast<float>(-2.0 / (far - near));
    matrix[3][0] = static_cast<float>(-(right + left) / (right - left));
    matrix[3][1] = static_cast<float>(-(top + bottom) / (top - bottom));
    matrix[3][2] = static_cast<float>(-(far + near) / (far - near));
    multMatrix(matrix);
}

void Renderer::perspective(double fovYDegrees, double aspect, double near, double far)
{
    // gluPerspective's matrix, worked in double as it does.
    const double radians = fovYDegrees / 2.0 * Pi / 180.0;
    const double deltaZ = far - near;
    const double sine = std::sin(radians);
    // A zero depth range, zero field of view or zero aspect would divide by zero, so the call then
    // does nothing. For example, fov 90 with aspect 1 gives radians pi/4 and cotangent 1.
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0) {
        return;
    }
    const double cotangent = std::cos(radians) / sine;
    Matrix matrix(0.0f);
    matrix[0][0] = static_cast<float>(cotangent / aspect);
    matrix[1][1] = static_cast<float>(cotangent);
    matrix[2][2] = static_cast<float>(-(far + near) / deltaZ);
    matrix[2][3] = -1.0f;
    matrix[3][2] = static_cast<float>(-2.0 * near * far / deltaZ);
    multMatrix(matrix);
}

// Lighting.

void Renderer::light(int index, const Light& given)
{
    if (index < 0 || index >= LightCount) {
        return;
    }
    Light changed = given;
    // light keeps the stored enable flag and position, which only enableLight and lightPosition
    // change.
    changed.enabled = state.lights[static_cast<std::size_t>(index)].enabled;
    changed.position = state.lights[static_cast<std::size_t>(index)].position;
    setLight(index, changed);
}

void Renderer::lightPosition(int index, const std::array<float, 4>& position)
{
    if (index < 0 || index >= LightCount) {
        return;
    }
    // Positions are stored in eye space, using the model-view matrix at this call. Later matrix
    // changes do not move the light.
    const glm::vec4 eye = modelView() * glm::vec4(position[0], position[1], position[2], position[3]);
    Light changed = state.lights[static_cast<std::size_t>(index)];
    changed.position = {eye.x, eye.y, eye.z, eye.w};
    setLight(index, changed);
}

void Renderer::setLight(int index, const Light& changed)
{
    Light& light = state.lights[static_cast<std::size_t>(index)];
    // An unchanged light does not break the batch.
    if (light == changed) {
        return;
    }
    stateChanging();
    light = changed;
}

void Renderer::enableLight(int index, bool on)
{
    if (index < 0 || index >= LightCount) {
        return;
    }
    Light changed = state.lights[static_cast<std::size_t>(index)];
    changed.enabled = on;
    setLight(index, changed);
}

void Renderer::material(const Material& given)
{
    if (recording) {
        Mesh::Command command{Mesh::Step::SetMaterial};
        command.material = given;
        recording->add(command);
        return;
    }
    if (state.material == given) {
        return;
    }
    stateChanging();
    state.material = given;
}

// Immediate mode.

void Renderer::begin(Primitive kind)
{
    primitive = kind;
    // Vertices are collected until end, because strips, fans and loops need the whole list.
    inPrimitive = true;
    primitiveVertices.clear();
}

void Renderer::color(float red, float green, float blue, float alpha)
{
    // Sets both the shadow state and the attribute copied into each later vertex.
    state.color = {red, green, blue, alpha};
    pending.color[0] = red;
    pending.color[1] = green;
    pending.color[2] = blue;
    pending.color[3] = alpha;
    // From now on in this recording, every run that closeRun closes is marked as carrying its own
    // vertex colours.
    if (recording) {
        recording->colorGiven = true;
    }
}

void Renderer::normal(float x, float y, float z)
{
    pending.normal[0] = x;
    pending.normal[1] = y;
    pending.normal[2] = z;
}

void Renderer::texCoord(float s, float t) { multiTexCoord(0, s, t); }

void Renderer::multiTexCoord(int index, float s, float t)
{
    if (index < 0 || index >= TextureUnits) {
        return;
    }
    pending.texCoord[index][0] = s;
    pending.texCoord[index][1] = t;
}

void Renderer::vertex(float x, float y, float z)
{
    // Each vertex copies the pending attributes. offset is zeroed because only emitWideLine sets
    // it. Vertices given outside begin and end are dropped.
    Vertex given = pending;
    given.position[0] = x;
    given.position[1] = y;
    given.position[2] = z;
    given.offset[0] = 0.0f;
    given.offset[1] = 0.0f;
    if (inPrimitive) {
        primitiveVertices.push_back(given);
    }
}

void Renderer::end()
{
    if (!inPrimitive) {
        return;
    }
    inPrimitive = false;
    emitPrimitive();
    primitiveVertices.clear();
}

void Renderer::emitPrimitive()
{
    const std::vector<Vertex>& v = primitiveVertices;
    const std::size_t n = v.size();
    switch (primitive) {
    case Primitive::Triangles:
        // Leftover vertices that do not fill a triangle are ignored. For example, 7 vertices give
        // two triangles.
        for (std::size_t i = 0; i + 2 < n; i += 3) {
            emitTriangle(v[i], v[i + 1], v[i + 2]);
        }
        break;
    case Primitive::Quads:
        // As Mesa splits a quad: along the diagonal from its second corner to its fourth.
        for (std::size_t i = 0; i + 3 < n; i += 4) {
            // In wireframe, a quad shows its four edges without the split diagonal. While
            // recording, quads are stored as triangles.
            if (state.wireframe && !recording) {
                emitLine(v[i], v[i + 1]);
                emitLine(v[i + 1], v[i + 2]);
                emitLine(v[i + 2], v[i + 3]);
                emitLine(v[i + 3], v[i]);
                continue;
            }
            emitTriangle(v[i], v[i + 1], v[i + 3]);
            emitTriangle(v[i + 1], v[i + 2], v[i + 3]);
        }
        break;
    case Primitive::TriangleStrip:
        for (std::size_t i = 0; i + 2 < n; ++i) {
            // Odd triangles swap their first two corners so that all keep the winding of the
            // first. For example, vertices 0..4 give (0,1,2), (2,1,3) and (2,3,4).
            if (i % 2 == 0) {
                emitTriangle(v[i], v[i + 1], v[i + 2]);
            } else {
                emitTriangle(v[i + 1], v[i], v[i + 2]);
            }
        }
        break;
    case Primitive::TriangleFan:
        // For example, 5 vertices give (0,1,2), (0,2,3) and (0,3,4).
        for (std::size_t i = 1; i + 1 < n; ++i) {
            emitTriangle(v[0], v[i], v[i + 1]);
        }
        break;
    case Primitive::Lines:
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            emitLine(v[i], v[i + 1]);
        }
        break;
    case Primitive::LineStrip:
    case Primitive::LineLoop:
        for (std::size_t i = 0; i + 1 < n; ++i) {
            emitLine(v[i], v[i + 1]);
        }
        // The loop closes back to the first vertex only with three or more vertices. With two, the
        // closing line would retrace the first one.
        if (primitive == Primitive::LineLoop && n > 2) {
            emitLine(v[n - 1], v[0]);
        }
        break;
    }
}

void Renderer::emitTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (recording) {
        recording->mesh->vertices.insert(recording->mesh->vertices.end(), {a, b, c});
        return;
    }
    // In wireframe, each triangle becomes its three edges, which follow the line width.
    if (state.wireframe) {
        emitLine(a, b);
        emitLine(b, c);
        emitLine(c, a);
        return;
    }
    // Triangles and lines go into separate batches. Switching kind flushes, which keeps the
    // drawing order.
    if (!lines.empty()) {
        flush();
    }
    triangles.insert(triangles.end(), {a, b, c});
}

void Renderer::emitLine(const Vertex& a, const Vertex& b)
{
    if (recording) {
        // Meshes keep polygons only; lines given while recording are drawn as they come.
        return;
    }
    if (state.lineWidth > 1.0f) {
        emitWideLine(a, b);
        return;
    }
    if (!triangles.empty()) {
        flush();
    }
    lines.insert(lines.end(), {a, b});
}

// A line wider than a pixel, as GL rasterises it without smoothing: the segment moved half the
// width both ways along the axis it runs less along, in window pixels.
void Renderer::emitWideLine(const Vertex& a, const Vertex& b)
{
    if (!clipTransformKnown) {
        clipTransform = projection() * modelView();
        clipTransformKnown = true;
    }
    const Matrix& transform = clipTransform;
    const glm::vec4 clipA = transform * glm::vec4(a.position[0], a.position[1], a.position[2], 1.0f);
    const glm::vec4 clipB = transform * glm::vec4(b.position[0], b.position[1], b.position[2], 1.0f);
    // A corner on or behind the eye plane cannot be projected, so the line is dropped.
    if (clipA.w <= 0.0f || clipB.w <= 0.0f) {
        return;
    }
    const float width = static_cast<float>(state.viewport.width);
    const float height = static_cast<float>(state.viewport.height);
    const float dx = (clipB.x / clipB.w - clipA.x / clipA.w) * width;
    const float dy = (clipB.y / clipB.w - clipA.y / clipA.w) * height;
    const float half = state.lineWidth * 0.5f;
    // For example, with an 800 x 600 viewport, width 4, and a line spanning 0.5 in x and 0.1 in y:
    // dx is 400 and dy is 60, so alongX is true and offsetY is 4/600, which is 2 pixels each way.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float offsetX = alongX || width == 0.0f ? 0.0f : 2.0f * half / width;
    const float offsetY = !alongX || height == 0.0f ? 0.0f : 2.0f * half / height;
    const auto moved = [](const Vertex& from, float x, float y) {
        Vertex to = from;
        to.offset[0] = x;
        to.offset[1] = y;
        return to;
    };
    // Wide lines go into the triangle batch, so pending thin lines are sent first.
    if (!lines.empty()) {
        flush();
    }
    const Vertex a0 = moved(a, -offsetX, -offsetY);
    const Vertex a1 = moved(a, offsetX, offsetY);
    const Vertex b0 = moved(b, -offsetX, -offsetY);
    const Vertex b1 = moved(b, offsetX, offsetY);
    // Two triangles, a0-b0-b1 and a0-b1-a1, fill the quad between the two shifted copies of the
    // segment.
    triangles.insert(triangles.end(), {a0, b0, b1, a0, b1, a1});
}

DrawUniforms Renderer::drawUniforms() const
{
    DrawUniforms uniforms;
    // The uniforms point into this Renderer's state, so they hold only until that state changes.
    // Callers use them at once.
    uniforms.projection = &projection();
    uniforms.modelView = &modelView();
    uniforms.lighting = state.lighting;
    uniforms.colorMaterial = state.colorMaterial;
    uniforms.lights = &state.lights;
    uniforms.material = &state.material;
    // GL 1.x took a unit without a complete texture as a unit with texturing off: texture 0,
    // the only incomplete one this renderer knows, then lets the colour through unchanged.
    for (std::size_t index = 0; index < uniforms.textured.size(); ++index) {
        uniforms.textured[index] = state.textured[index] && textures[index] != 0;
    }
    return uniforms;
}

void Renderer::flush()
{
    if (triangles.empty() && lines.empty()) {
        return;
    }
    const DrawUniforms uniforms = drawUniforms();
    // Every emit switches batches by flushing, so at most one of the two batches is non-empty
    // here.
    if (!triangles.empty()) {
        backend->draw(triangles.data(), triangles.size(), false, uniforms);
        triangles.clear();
    }
    if (!lines.empty()) {
        backend->draw(lines.data(), lines.size(), true, uniforms);
        lines.clear();
    }
}

void Renderer::endFrame()
{
    flush();
    backend->flushGL();
}

void Renderer::finish()
{
    flush();
    backend->finishGL();
}

// Meshes.

void Renderer::beginMesh()
{
    // Batched vertices are drawn before recording starts, because later triangles go into the
    // mesh.
    stateChanging();
    recording = std::make_unique<Recording>();
    recording->mesh.reset(new Mesh());
    recording->before = state;
    recording->unitBefore = unit;
}

std::unique_ptr<Mesh> Renderer::endMesh()
{
    if (!recording) {
        return nullptr;
    }
    std::unique_ptr<Recording> done = std::move(recording);
    // The last vertices given become a final Draw step.
    done->closeRun();
    // A display list being compiled changed no state; only the current attributes moved.
    unit = done->unitBefore;
    Mesh& mesh = *done->mesh;
    // The vertices are uploaded once here and also stay in the mesh, where drawRun's wireframe
    // path reads them.
    auto [vertexArray, buffer] = backend->makeBuffer(mesh.vertices);
    mesh.vertexArray = vertexArray;
    mesh.buffer = buffer;
    return std::move(done->mesh);
}

void Renderer::drawMesh(const Mesh& mesh)
{
    // Each step goes through the public entry point, so it skips unchanged state and flushes as a
    // live call would, and its changes stay in force afterwards.
    for (const Mesh::Command& command : mesh.commands) {
        switch (command.step) {
        case Mesh::Step::Draw: drawRun(mesh, command); break;
        case Mesh::Step::SetMaterial: material(command.material); break;
        case Mesh::Step::SetColor: color(command.color); break;
        case Mesh::Step::Enable: enable(command.capability); break;
        case Mesh::Step::Disable: disable(command.capability); break;
        case Mesh::Step::SelectUnit: activeTexture(command.unit); break;
        case Mesh::Step::BindTexture: bindTexture(command.texture); break;
        }
    }
}

void Renderer::drawRun(const Mesh& mesh, const Mesh::Command& run)
{
    // A wireframe mesh is re-emitted as triangles, which emitTriangle turns into lines.
    if (state.wireframe) {
        // Edges depend on the line width and the view: drawn as they come.
        const std::size_t end = run.first + run.count;
        for (std::size_t i = run.first; i + 2 < end + 0 && i + 2 < mesh.vertices.size(); i += 3) {
            Vertex corners[3] = {mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]};
            // A run without its own colours takes the current colour, as a display list without
            // colour calls would.
            if (!run.ownColors) {
                for (Vertex& corner : corners) {
                    corner.color[0] = state.color.red;
                    corner.color[1] = state.color.green;
                    corner.color[2] = state.color.blue;
                    corner.color[3] = state.color.alpha;
                }
            }
            emitTriangle(corners[0], corners[1], corners[2]);
        }
        return;
    }
    // The mesh draws from its own buffer rather than the batch, so the batch is sent first to keep
    // the order.
    flush();
    DrawUniforms uniforms = drawUniforms();
    // A run without its own colours is drawn in the current colour, passed in place of the stored
    // one.
    uniforms.colorOverride = !run.ownColors;
    uniforms.color = state.color;
    backend->drawBuffer(mesh.vertexArray, run.first, run.count, false, uniforms);
}

// User programs.

void Renderer::useProgram(const Program& program)
{
    // Batched vertices are drawn with the built-in program before the user's program is bound.
    flush();
    backend->useProgram(program.name());
}

void Renderer::setUniformFloats(int location, int components, int elements, const float* values)
{
    backend->setUniformFloats(location, components, elements, values);
}

void Renderer::setUniformInt(int location, int value) { backend->setUniformInt(location, value); }

void Renderer::drawWithProgram(const Program& program)
{
    flush();
    backend->drawQuadWithProgram(program.name());
}

void Renderer::readPixels(const Box& area, bool withAlpha, std::uint8_t* into)
{
    // Flushes first, so the read sees everything drawn so far.
    flush();
    backend->readPixels(area, withAlpha, into);
}

} // namespace render
