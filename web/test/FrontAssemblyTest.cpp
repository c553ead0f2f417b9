// The GL front layer's primitive assembly: what glBegin/glEnd hands the emulation for each
// primitive, filled and as wireframe. Built natively (the assembly is plain code).
#include <gtest/gtest.h>

#include <vector>

#include "web/gl/FrontState.h"

namespace {

// Vertices numbered through their x coordinate, so that the assembled order can be read back.
std::vector<frontgl::Vertex> numbered(std::size_t count)
{
    std::vector<frontgl::Vertex> vertices(count);
    for (std::size_t i = 0; i < count; ++i) {
        vertices[i].position = {static_cast<GLfloat>(i), 0.0f, 0.0f};
        vertices[i].colour = {static_cast<GLfloat>(i) / 10.0f, 0.0f, 0.0f, 1.0f};
    }
    return vertices;
}

std::vector<int> order(const frontgl::Batch& batch)
{
    std::vector<int> indices;
    for (const frontgl::Vertex& vertex : batch.vertices) {
        indices.push_back(static_cast<int>(vertex.position[0]));
    }
    return indices;
}

struct AssemblyCase {
    const char* name;
    GLenum primitive;
    GLenum polygonMode;
    std::size_t count;
    GLenum mode;
    std::vector<int> expected;
};

class FrontAssembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(FrontAssembly, HandsTheEmulationWhatDesktopGLWouldDraw)
{
    const AssemblyCase& c = GetParam();
    const frontgl::Batch batch = frontgl::assemble(c.primitive, c.polygonMode, numbered(c.count));
    EXPECT_EQ(batch.mode, c.mode);
    EXPECT_EQ(order(batch), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, FrontAssembly,
    testing::Values(
        // Split along the second-to-fourth corner diagonal, as Mesa splits them: a bent quad
        // folds where it does on the desktop.
        AssemblyCase{"QuadsSplitFromTheSecondCornerToTheFourth", GL_QUADS, GL_FILL, 8, GL_TRIANGLES,
                     {1, 2, 3, 1, 3, 0, 5, 6, 7, 5, 7, 4}},
        AssemblyCase{"IncompleteQuadDropped", GL_QUADS, GL_FILL, 6, GL_TRIANGLES, {1, 2, 3, 1, 3, 0}},
        AssemblyCase{"QuadStripKeepsWinding", GL_QUAD_STRIP, GL_FILL, 6, GL_TRIANGLES,
                     {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        AssemblyCase{"TriangleStripAlternatesWinding", GL_TRIANGLE_STRIP, GL_FILL, 5, GL_TRIANGLES,
                     {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        AssemblyCase{"FanAroundTheFirst", GL_TRIANGLE_FAN, GL_FILL, 5, GL_TRIANGLES, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        AssemblyCase{"PolygonAsFan", GL_POLYGON, GL_FILL, 5, GL_TRIANGLES, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        AssemblyCase{"WireframeTrianglesOutlined", GL_TRIANGLES, GL_LINE, 3, GL_LINES, {0, 1, 1, 2, 2, 0}},
        AssemblyCase{"WireframeQuadWithoutDiagonal", GL_QUADS, GL_LINE, 4, GL_LINES, {1, 2, 2, 3, 3, 0, 0, 1}},
        AssemblyCase{"LinesUntouched", GL_LINES, GL_LINE, 4, GL_LINES, {0, 1, 2, 3}},
        AssemblyCase{"LineStripUntouched", GL_LINE_STRIP, GL_FILL, 3, GL_LINE_STRIP, {0, 1, 2}},
        AssemblyCase{"TooFewForATriangle", GL_TRIANGLES, GL_FILL, 2, GL_TRIANGLES, {}}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

TEST(FrontAssemblyAttributes, EachVertexKeepsTheAttributesItWasGiven)
{
    const frontgl::Batch batch = frontgl::assemble(GL_QUADS, GL_FILL, numbered(4));
    for (const frontgl::Vertex& vertex : batch.vertices) {
        EXPECT_FLOAT_EQ(vertex.colour[0], vertex.position[0] / 10.0f);
    }
}

} // namespace
