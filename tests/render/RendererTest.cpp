/*
 * Checks render::Renderer by drawing into a real 32 by 32 GL test context and reading single
 * pixels back. The fixture sets a projection where one unit is one pixel, turns depth testing off
 * and clears to black, so each test starts from the same state. The tests cover how primitives
 * split into triangles and lines, line width and wireframe, fixed-function lighting worked out by
 * hand, the matrix stacks, both texture units, copying the frame into a texture, recording and
 * replaying meshes, and saving and restoring draw state. Expected colours are 8-bit levels
 * compared within a small tolerance per channel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"
#include "support/GLTestContext.h"

namespace {

using render::Capability;
using render::Primitive;
using Rgb = GLTestContext::Rgb;

// Width and height of the context in pixels; the fixture's ortho maps 0..Side onto it, so vertex
// coordinates are pixel coordinates.
constexpr int Side = 32;

// Turns a 0..1 intensity into an 8-bit level, clamping first so that lighting sums above 1
// saturate as the frame buffer does; for example 0.95 * 255 = 242.25 rounds to 242.
int level(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

::testing::AssertionResult close(const Rgb& actual, const Rgb& expected, int tolerance = 2)
{
    // Wraps near in a gtest assertion so that a failure prints both the actual and the expected
    // colour.
    if (near(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                         << "), expected (" << expected[0] << ", " << expected[1] << ", "
                                         << expected[2] << ")";
}

// A square context seen through a pixel-sized orthographic projection, nothing enabled.
class RendererTest : public ::testing::Test {
protected:
    // context is declared before renderer, so it is built first and render::current() can return
    // the renderer of that context.
    RendererTest() : context(Side, Side), renderer(render::current())
    {
        renderer.disable(Capability::DepthTest);
        renderer.matrixMode(render::MatrixMode::Projection);
        renderer.loadIdentity();
        // Near and far at -10 and 10 keep every z = 0 vertex drawn by the tests inside the view
        // volume.
        renderer.ortho(0.0, Side, 0.0, Side, -10.0, 10.0);
        renderer.matrixMode(render::MatrixMode::ModelView);
        renderer.loadIdentity();
        renderer.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.clear(render::ClearColor | render::ClearDepth);
    }

    // Corners go bottom-left, top-left, top-right, bottom-right, so the second-to-fourth diagonal
    // runs from top-left to bottom-right.
    void square(float left, float bottom, float right, float top)
    {
        renderer.begin(Primitive::Quads);
        renderer.vertex(left, bottom);
        renderer.vertex(left, top);
        renderer.vertex(right, top);
        renderer.vertex(right, bottom);
        renderer.end();
    }

    Rgb pixel(int x, int y) { return context.pixel(x, y); }

    GLTestContext context;
    render::Renderer& renderer;
};

TEST_F(RendererTest, QuadsSplitAlongTheSecondToFourthCornerDiagonal)
{
    // With that diagonal the centre lies between the second (green) and fourth (white) corners.
    renderer.begin(Primitive::Quads);
    renderer.color(1.0f, 0.0f, 0.0f);
    renderer.vertex(0.0f, 0.0f);
    renderer.color(0.0f, 1.0f, 0.0f);
    renderer.vertex(0.0f, Side);
    renderer.color(0.0f, 0.0f, 1.0f);
    renderer.vertex(Side, Side);
    renderer.color(1.0f, 1.0f, 1.0f);
    renderer.vertex(Side, 0.0f);
    renderer.end();
    // The pixel just below the centre mixes green and white equally: red (0 + 1) / 2 = 0.5 gives
    // 128, green 1 gives 255, blue 0.5 gives 128; the tolerance of 12 allows for the half-pixel
    // offset from the centre.
    EXPECT_TRUE(close(pixel(Side / 2, Side / 2 - 1), {128, 255, 128}, 12));
}

TEST_F(RendererTest, PrimitivesBecomeTheTrianglesAndLinesGLDraws)
{
    struct Case {
        const char* name;
        Primitive primitive;
        std::vector<std::array<float, 2>> points;
        std::array<int, 2> inside;
        std::array<int, 2> outside;
    };
    // Lines lie on .5 coordinates so that they run through pixel centres; in the loop case (20, 8)
    // is inside the triangle's area but on no edge, so it must stay black because only the outline
    // is drawn.
    const Case cases[] = {
        {"fan", Primitive::TriangleFan, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}, {{8, 8}}, {{24, 24}}},
        {"strip", Primitive::TriangleStrip, {{0, 0}, {0, 16}, {16, 0}, {16, 16}}, {{12, 12}}, {{20, 4}}},
        {"lines", Primitive::Lines, {{0, 10.5f}, {32, 10.5f}}, {{20, 10}}, {{20, 14}}},
        {"loop", Primitive::LineLoop, {{4.5f, 4.5f}, {24.5f, 4.5f}, {24.5f, 24.5f}}, {{14, 4}}, {{20, 8}}},
    };
    for (const Case& c : cases) {
        // Clearing before each case keeps white left over from an earlier case from passing a
        // later one.
        renderer.clear(render::ClearColor);
        renderer.color(1.0f, 1.0f, 1.0f);
        renderer.begin(c.primitive);
        for (const auto& point : c.points) {
            renderer.vertex(point[0], point[1]);
        }
        renderer.end();
        EXPECT_TRUE(close(pixel(c.inside[0], c.inside[1]), {255, 255, 255})) << c.name;
        EXPECT_TRUE(close(pixel(c.outside[0], c.outside[1]), {0, 0, 0})) << c.name;
    }
}

TEST_F(RendererTest, WideLinesAndWireframesKeepTheirWidth)
{
    renderer.color(1.0f, 1.0f, 1.0f);
    // A width of 4 centred on y = 16 covers rows 14 to 17; the checks at rows 12 and 19 lie just
    // outside.
    renderer.lineWidth(4.0f);
    renderer.begin(Primitive::Lines);
    renderer.vertex(0.0f, 16.0f);
    renderer.vertex(Side, 16.0f);
    renderer.end();
    // Two pixels each way across the line's run, none further.
    EXPECT_TRUE(close(pixel(10, 14), {255, 255, 255}));
    EXPECT_TRUE(close(pixel(10, 17), {255, 255, 255}));
    EXPECT_TRUE(close(pixel(10, 12), {0, 0, 0}));
    EXPECT_TRUE(close(pixel(10, 19), {0, 0, 0}));

    renderer.clear(render::ClearColor);
    renderer.lineWidth(1.0f);
    renderer.wireframe(true);
    // Edges at 4.5 and 27.5 fall on rows and columns 4 and 27; (16, 16) lies on both diagonals and
    // (12, 12) on one, so both must stay black.
    square(4.5f, 4.5f, 27.5f, 27.5f);
    renderer.wireframe(false);
    EXPECT_TRUE(close(pixel(16, 4), {255, 255, 255})) << "an edge";
    EXPECT_TRUE(close(pixel(16, 16), {0, 0, 0})) << "the inside stays empty, no diagonal drawn";
    EXPECT_TRUE(close(pixel(12, 12), {0, 0, 0}));
}

// GL's per-vertex lighting of a face turned to the viewer, worked out by hand.
TEST_F(RendererTest, LightingFollowsGLsFixedRules)
{
    render::Light light;
    light.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    light.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    render::Material material;
    material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    material.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};

    struct Case {
        const char* name;
        std::array<float, 4> position;
        std::array<double, 3> expected;
    };
    // ambient: 0.5 * 0.2 (scene) + 0.5 * 0.1 (light) = 0.15 in each channel.
    const double cosine = 1.0 / std::sqrt(2.0);
    // A w of 0 makes a directional light. Straight on gives red 0.15 + 0.8 = 0.95, green 0.15 +
    // 0.8 * 0.5 = 0.55 and blue 0.15 + 0.8 * 0.25 = 0.35. From behind, the diffuse term is clamped
    // to 0 and only the ambient remains.
    const Case cases[] = {
        {"straight on", {0.0f, 0.0f, 1.0f, 0.0f}, {0.15 + 0.8, 0.15 + 0.4, 0.15 + 0.2}},
        {"at 45 degrees", {1.0f, 0.0f, 1.0f, 0.0f}, {0.15 + 0.8 * cosine, 0.15 + 0.4 * cosine, 0.15 + 0.2 * cosine}},
        {"from behind", {0.0f, 0.0f, -1.0f, 0.0f}, {0.15, 0.15, 0.15}},
        // Lit per vertex: a point far before the face is straight on at every corner.
        {"at a point", {16.0f, 16.0f, 4000.0f, 1.0f}, {0.15 + 0.8, 0.15 + 0.4, 0.15 + 0.2}},
    };
    for (const Case& c : cases) {
        renderer.clear(render::ClearColor);
        // The light is set again and positioned under the identity modelview in each case, so the
        // cases do not depend on each other.
        renderer.light(0, light);
        renderer.lightPosition(0, c.position);
        renderer.enableLight(0, true);
        renderer.material(material);
        renderer.enable(Capability::Lighting);
        renderer.normal(0.0f, 0.0f, 1.0f);
        square(0.0f, 0.0f, Side, Side);
        renderer.disable(Capability::Lighting);
        // Converts the worked intensities to bytes; straight on this is 242, 140 and 89.
        const Rgb expected{level(c.expected[0]), level(c.expected[1]), level(c.expected[2])};
        EXPECT_TRUE(close(pixel(Side / 2, Side / 2), expected)) << c.name;
    }
}

TEST_F(RendererTest, SpecularAndColourMaterial)
{
    render::Light light;
    light.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light's diffuse is zero and the material's ambient is zero, so only the specular term
    // can light the square.
    renderer.light(0, light);
    renderer.lightPosition(0, {0.0f, 0.0f, 1.0f, 0.0f});
    renderer.enableLight(0, true);
    render::Material material;
    material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.specular = {0.5f, 0.25f, 1.0f, 1.0f};
    material.shininess = 10.0f;
    renderer.material(material);
    renderer.enable(Capability::Lighting);
    // The half vector of a light and a viewer straight ahead is the normal: cosine 1 at any power.
    renderer.normal(0.0f, 0.0f, 1.0f);
    square(0.0f, 0.0f, Side, Side);
    // Specular is the material specular times the light specular times 1 to the power 10: 0.5,
    // 0.25 and 1 give 128, 64 and 255.
    EXPECT_TRUE(close(pixel(8, 8), {128, 64, 255}));

    // With colour material the vertex colour stands for ambient and diffuse.
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    renderer.light(0, light);
    renderer.enable(Capability::ColorMaterial);
    // Blue in the vertex colour is 0, so with colour material the blue channel gets no ambient and
    // no diffuse.
    renderer.color(1.0f, 1.0f, 0.0f);
    square(0.0f, 0.0f, Side, Side);
    renderer.disable(Capability::ColorMaterial);
    renderer.disable(Capability::Lighting);
    // 0.2 scene ambient + full diffuse, clamped: yellow.
    EXPECT_TRUE(close(pixel(8, 8), {255, 255, 0}));
}

TEST_F(RendererTest, LightPositionsTakeTheModelviewInForceWhenSet)
{
    render::Light light;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    renderer.light(0, light);
    // Set through a half turn about y, the light ends behind the face, which then stays dark
    // whatever the modelview is when it is drawn.
    renderer.pushMatrix();
    // Rotating by 180 degrees about y turns the direction (0, 0, 1) into (0, 0, -1) when the
    // position is set. Popping the matrix afterwards must not move the light back in front of the
    // face.
    renderer.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    renderer.lightPosition(0, {0.0f, 0.0f, 1.0f, 0.0f});
    renderer.popMatrix();
    renderer.enableLight(0, true);
    render::Material material;
    material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    renderer.material(material);
    renderer.enable(Capability::Lighting);
    renderer.normal(0.0f, 0.0f, 1.0f);
    square(0.0f, 0.0f, Side, Side);
    renderer.disable(Capability::Lighting);
    EXPECT_TRUE(close(pixel(8, 8), {0, 0, 0}));
}

TEST_F(RendererTest, MatrixStackKeepsItsBottomAndEachModeApart)
{
    renderer.translate(8.0f, 0.0f, 0.0f);
    renderer.pushMatrix();
    renderer.translate(100.0f, 0.0f, 0.0f);
    renderer.popMatrix();
    // Only one matrix was pushed, so this second pop is at the bottom of the stack, and the 8-unit
    // translation must survive it.
    renderer.popMatrix(); // at the bottom: ignored, as GL ignores it
    renderer.matrixMode(render::MatrixMode::Projection);
    // A push on the projection stack must leave the modelview alone.
    renderer.pushMatrix();
    renderer.matrixMode(render::MatrixMode::ModelView);
    // The matrix is indexed by column, so [3][0] is the x translation.
    EXPECT_FLOAT_EQ(renderer.modelView()[3][0], 8.0f);
    renderer.color(1.0f, 1.0f, 1.0f);
    // The translation by 8 moves this square to x 8..16, so (12, 4) is white and (4, 4) stays
    // black.
    square(0.0f, 0.0f, 8.0f, 8.0f);
    EXPECT_TRUE(close(pixel(12, 4), {255, 255, 255}));
    EXPECT_TRUE(close(pixel(4, 4), {0, 0, 0}));
}

TEST_F(RendererTest, TexturesModulateTheColourOnBothUnits)
{
    // Single-texel RGBA textures; modulation multiplies each channel by texel / 255.
    const std::vector<std::uint8_t> half{128, 255, 64, 255};
    const std::vector<std::uint8_t> quarter{255, 64, 255, 255};
    render::TextureObject first;
    first.upload(1, 1, 4, half.data());
    render::TextureObject second;
    second.upload(1, 1, 4, quarter.data());
    // activeTexture selects the unit that the bind and enable calls after it apply to. Unit 0 is
    // made active again before drawing, and both units are disabled afterwards.
    renderer.activeTexture(0);
    renderer.bindTexture(first);
    renderer.enable(Capability::Texture2D);
    renderer.activeTexture(1);
    renderer.bindTexture(second);
    renderer.enable(Capability::Texture2D);
    renderer.activeTexture(0);
    renderer.color(1.0f, 1.0f, 0.5f);
    square(0.0f, 0.0f, Side, Side);
    renderer.activeTexture(1);
    renderer.disable(Capability::Texture2D);
    renderer.activeTexture(0);
    renderer.disable(Capability::Texture2D);
    // Colour (1, 1, 0.5) times the first texel (128, 255, 64) times the second (255, 64, 255)
    // gives red 128, green 64 and blue 0.5 * 64 = 32.
    EXPECT_TRUE(close(pixel(8, 8), {128, 64, 32}));
    EXPECT_EQ(renderer.textureSize(first.name()), (std::pair<int, int>{1, 1}));
}

TEST_F(RendererTest, CopiedFrameShowsWhatWasDrawn)
{
    renderer.color(1.0f, 0.0f, 0.0f);
    square(0.0f, 0.0f, 8.0f, Side);
    render::TextureObject copy;
    // Uploading null data reserves Side by Side storage, which copyFromFrame then fills from the
    // frame's lower-left Side by Side pixels.
    copy.upload(Side, Side, 4, nullptr);
    copy.copyFromFrame(0, 0, Side, Side);
    renderer.clear(render::ClearColor);
    renderer.bindTexture(copy);
    renderer.enable(Capability::Texture2D);
    renderer.color(1.0f, 1.0f, 1.0f);
    // Drawn mirrored: the red band comes back on the right.
    renderer.begin(Primitive::Quads);
    // Texture coordinate s is mirrored, with x 0 taking s 1, so the red band copied from x 0..8
    // comes back at x 24..32.
    renderer.texCoord(1.0f, 0.0f);
    renderer.vertex(0.0f, 0.0f);
    renderer.texCoord(1.0f, 1.0f);
    renderer.vertex(0.0f, Side);
    renderer.texCoord(0.0f, 1.0f);
    renderer.vertex(Side, Side);
    renderer.texCoord(0.0f, 0.0f);
    renderer.vertex(Side, 0.0f);
    renderer.end();
    renderer.disable(Capability::Texture2D);
    EXPECT_TRUE(close(pixel(Side - 4, 16), {255, 0, 0}));
    EXPECT_TRUE(close(pixel(4, 16), {0, 0, 0}));
}

// A mesh replays what was recorded, state included, as a display list did; vertices recorded
// without a colour take the colour current when it is drawn.
TEST_F(RendererTest, MeshesReplayTheirStateAndTakeTheCurrentColour)
{
    const std::vector<std::uint8_t> green{0, 255, 0, 255};
    render::TextureObject texture;
    texture.upload(1, 1, 4, green.data());
    renderer.beginMesh();
    renderer.bindTexture(texture);
    renderer.enable(Capability::Texture2D);
    // This square is recorded with the green texture bound and texturing on; the second square
    // comes after texturing is disabled.
    square(0.0f, 0.0f, 16.0f, Side);
    renderer.disable(Capability::Texture2D);
    square(16.0f, 0.0f, Side, Side);
    std::unique_ptr<render::Mesh> mesh = renderer.endMesh();
    ASSERT_TRUE(mesh);
    // Two quads give twelve vertices, six for each quad.
    EXPECT_EQ(mesh->vertexCount(), 12u);
    EXPECT_FALSE(renderer.isEnabled(Capability::Texture2D)) << "recording changed no state";
    EXPECT_TRUE(close(pixel(8, 8), {0, 0, 0})) << "recording drew nothing";

    renderer.color(1.0f, 1.0f, 0.0f);
    renderer.enable(Capability::Texture2D);
    renderer.drawMesh(*mesh);
    // Replaying applies the recorded bind and enable, so the first half is the current yellow
    // times green, giving (0, 255, 0).
    EXPECT_TRUE(close(pixel(8, 8), {0, 255, 0})) << "textured half: yellow times green";
    EXPECT_TRUE(close(pixel(24, 8), {255, 255, 0})) << "untextured half in the current colour";
    EXPECT_FALSE(renderer.isEnabled(Capability::Texture2D)) << "the mesh's last change stays";
    EXPECT_EQ(renderer.boundTexture(0), texture.name());
}

TEST_F(RendererTest, SavedStateComesBackWhole)
{
    renderer.viewport(0, 0, 16, 16);
    renderer.enable(Capability::Blend);
    renderer.blendFunc(render::BlendFactor::One, render::BlendFactor::One);
    renderer.color(0.25f, 0.5f, 0.75f, 1.0f);
    // The snapshot is taken with a 16 by 16 viewport, additive blending and colour (0.25, 0.5,
    // 0.75).
    const render::DrawState saved = renderer.saveState();
    renderer.viewport(0, 0, Side, Side);
    renderer.disable(Capability::Blend);
    renderer.color(1.0f, 1.0f, 1.0f);
    renderer.viewport(-1, 0, -5, 3); // a negative size is refused, as GL refuses it
    // The refused call leaves the viewport as it was before it, Side wide.
    EXPECT_EQ(renderer.viewport().width, Side);
    renderer.restoreState(saved);
    EXPECT_EQ(renderer.viewport().width, 16);
    EXPECT_TRUE(renderer.isEnabled(Capability::Blend));
    EXPECT_EQ(renderer.saveState().blendSource, render::BlendFactor::One);
    // The restored colour is the one vertices take, and the restored blend adds.
    renderer.clearColor(0.25f, 0.0f, 0.0f, 0.0f);
    renderer.clear(render::ClearColor);
    square(0.0f, 0.0f, Side, Side);
    // Adding the blend gives 0.25 + 0.25, 0 + 0.5 and 0 + 0.75, that is (0.5, 0.5, 0.75), or 128,
    // 128 and 191. The 16 by 16 viewport shrinks the whole ortho range into its corner, so (24,
    // 24) keeps only the clear colour of 0.25, or 64.
    EXPECT_TRUE(close(pixel(4, 4), {128, 128, 191}));
    EXPECT_TRUE(close(pixel(24, 24), {64, 0, 0})) << "outside the restored viewport's reach";
}

} // namespace
