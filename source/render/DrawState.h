#pragma once

#include <array>
#include <cstdint>

namespace render {

// What the script and the effects can switch on and off. Texturing and lighting are the
// renderer's own (its programs read them); the rest are the GL's tests of the same names.
enum class Capability {
    Blend,
    DepthTest,
    ScissorTest,
    StencilTest,
    CullFace,
    Texture2D,      // on the selected texture unit
    Lighting,
    ColorMaterial,  // ambient and diffuse follow the current colour while lighting
    DepthWrite,
};

enum class Primitive { Triangles, Quads, Lines, LineStrip, LineLoop, TriangleStrip, TriangleFan };

enum class MatrixMode { Projection, ModelView };

enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
};

enum class DepthFunction { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };

enum class Filter { Nearest, Linear };
enum class Wrap { Repeat, ClampToEdge };

// Which buffers clear() clears.
enum ClearBits : unsigned {
    ClearColor = 1u,
    ClearDepth = 2u,
    ClearStencil = 4u,
};

struct Rgba {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    bool operator==(const Rgba&) const = default;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Box&) const = default;
};

// GL's fixed lighting values for one light; positions and directions in eye space, as GL keeps
// them once the modelview in force when they were set has taken them there.
struct Light {
    bool enabled = false;
    Rgba ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba specular{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> position{0.0f, 0.0f, 1.0f, 0.0f};

    bool operator==(const Light&) const = default;
};

struct Material {
    Rgba ambient{0.2f, 0.2f, 0.2f, 1.0f};
    Rgba diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    Rgba specular{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba emission{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;

    bool operator==(const Material&) const = default;
};

constexpr int LightCount = 8;
// The units the built-in programs texture from; user programs read from up to BindableUnits.
constexpr int TextureUnits = 2;
constexpr int BindableUnits = 4;

// One vertex as the back end takes it: the attributes current when it was given. `offset` moves
// it in clip space (times w) after projection: how a wide line's sides are drawn.
struct Vertex {
    float position[3];
    float normal[3];
    float color[4];
    float texCoord[TextureUnits][2];
    float offset[2];
};

// The part of the drawing state that effects set and put back: what glPushAttrib kept.
struct DrawState {
    bool blend = false;
    bool depthTest = false;
    bool depthWrite = true;
    bool scissorTest = false;
    bool stencilTest = false;
    bool cullFace = false;
    bool lighting = false;
    bool colorMaterial = false;
    std::array<bool, TextureUnits> textured{};
    BlendFactor blendSource = BlendFactor::One;
    BlendFactor blendDestination = BlendFactor::Zero;
    DepthFunction depthFunction = DepthFunction::Less;
    bool wireframe = false;
    float lineWidth = 1.0f;
    Rgba color{};
    Box viewport{};
    Box scissor{};
    Rgba clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float clearDepth = 1.0f;
    int clearStencil = 0;
    std::array<Light, LightCount> lights{};
    Material material{};
};

} // namespace render
