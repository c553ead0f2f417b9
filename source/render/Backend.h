#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/DrawState.h"
#include "render/Matrix.h"

namespace render {

// Everything the built-in program reads for one draw.
struct DrawUniforms {
    const Matrix* projection = nullptr;
    const Matrix* modelView = nullptr;
    bool lighting = false;
    bool colorMaterial = false;
    const std::array<Light, LightCount>* lights = nullptr;
    const Material* material = nullptr;
    std::array<bool, TextureUnits> textured{};
    // The colour every vertex takes instead of its own (a mesh recorded without colours).
    bool colorOverride = false;
    Rgba color{};
};

// The GL side of the renderer: the built-in program, the vertex buffers, the GL state calls.
// The only place, with the texture, program and mesh objects, that calls GL.
class Backend {
public:
    Backend();
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    bool isEmbedded() const { return embedded; }
    int integer(unsigned parameter) const;

    void draw(const Vertex* vertices, std::size_t count, bool lines, const DrawUniforms& uniforms);
    // A range of a buffer made by makeBuffer.
    void drawBuffer(std::uint32_t vertexArray, std::size_t first, std::size_t count, bool lines,
                    const DrawUniforms& uniforms);
    // A vertex array and buffer holding the vertices for good.
    std::pair<std::uint32_t, std::uint32_t> makeBuffer(const std::vector<Vertex>& vertices);
    static void deleteBuffer(std::uint32_t vertexArray, std::uint32_t buffer);

    void setCapability(Capability capability, bool on);
    void blendFunc(BlendFactor source, BlendFactor destination);
    void depthFunc(DepthFunction function);
    void viewport(const Box& box);
    void scissor(const Box& box);
    void clear(unsigned bits, const Rgba& color, float depth, int stencil);
    void bindTexture(int unit, std::uint32_t texture);

    void useProgram(std::uint32_t program);
    static void setUniformFloats(int location, int components, int elements, const float* values);
    static void setUniformInt(int location, int value);
    void drawQuadWithProgram(std::uint32_t program);
    static void flushGL();
    static void finishGL();
    void readPixels(const Box& area, bool withAlpha, std::uint8_t* into);
    // The bound frame's pixels from (x, y) into the texture's lower left, through a frame
    // buffer that shows the texture.
    void blitFrameInto(std::uint32_t texture, int x, int y, int width, int height);
    // 0: the window's.
    void bindFrameBuffer(std::uint32_t frameBuffer);
    std::uint32_t boundFrameBuffer() const { return frameBufferInUse; }

    // Sends what the renderer has batched; objects call it before they change the GL themselves.
    std::function<void()> flushBatch;
    void flush() const
    {
        if (flushBatch) {
            flushBatch();
        }
    }
    // The texture bound on a unit, as the renderer last bound it.
    std::uint32_t boundTexture(int unit) const { return boundTextures[static_cast<std::size_t>(unit)]; }

    // Texture sizes, by name, for those made by TextureObject.
    std::unordered_map<std::uint32_t, std::pair<int, int>> textureSizes;

    static Backend& current();
    // Null where no renderer is current (objects released after their renderer).
    static Backend* find();

private:

    void setUpQuad();
    void applyUniforms(const DrawUniforms& uniforms);


    bool embedded = false;
    std::uint32_t streamArray = 0;
    std::uint32_t streamBuffer = 0;
    std::size_t streamCapacity = 0;
    std::size_t streamUsed = 0;
    // Where the vertices went in the stream buffer, counted in vertices.
    std::size_t streamVertices(const Vertex* vertices, std::size_t count);
    std::uint32_t quadArray = 0;
    std::uint32_t quadBuffer = 0;
    std::uint32_t programInUse = 0;
    std::array<std::uint32_t, BindableUnits> boundTextures{};
    std::uint32_t frameBufferInUse = 0;
    std::uint32_t copyFrameBuffer = 0;
    struct Locations;
    struct Uploaded;
    // The built-in program for one combination of lighting and texturing on the two units.
    struct Variant;
    Variant& variantFor(const DrawUniforms& uniforms);
    std::unique_ptr<Variant> buildVariant(bool lighting, bool textured0, bool textured1) const;
    void applyLights(Variant& variant, const std::array<Light, LightCount>& lights, bool fresh);
    std::array<std::unique_ptr<Variant>, 8> variants;
};

} // namespace render
