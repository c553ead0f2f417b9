#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "effects/EffectFixture.h"
#include "effects/scene/MetaballsEffect.h"

namespace {

using Vertex = MetaballsEffect::Vertex;

int rowLength(const std::array<std::int8_t, 16>& row)
{
    int length = 0;
    while (length < 16 && row[static_cast<std::size_t>(length)] != -1) {
        ++length;
    }
    return length;
}

TEST(MetaballsTables, AreTheStandardTables)
{
    int triangles = 0;
    for (int cube = 0; cube < 256; ++cube) {
        const auto& row = MetaballsEffect::triangleTable[static_cast<std::size_t>(cube)];
        const int length = rowLength(row);
        ASSERT_EQ(length % 3, 0) << "row " << cube;
        triangles += length / 3;
        // The triangles use exactly the edges that the edge table says the surface crosses.
        std::int32_t used = 0;
        for (int n = 0; n < length; ++n) {
            used |= 1 << row[static_cast<std::size_t>(n)];
        }
        EXPECT_EQ(used, MetaballsEffect::edgeTable[static_cast<std::size_t>(cube)]) << "row " << cube;
    }
    EXPECT_EQ(triangles, 820);

    const std::map<int, std::vector<int>> knownRows = {
        {0, {}}, {1, {0, 8, 3}}, {2, {0, 1, 9}}, {3, {1, 8, 3, 9, 8, 1}}, {254, {0, 3, 8}}, {255, {}},
    };
    for (const auto& [cube, entries] : knownRows) {
        const auto& row = MetaballsEffect::triangleTable[static_cast<std::size_t>(cube)];
        EXPECT_EQ(std::vector<int>(row.begin(), row.begin() + rowLength(row)), entries) << "row " << cube;
    }
    EXPECT_EQ(MetaballsEffect::edgeTable[1], 0x109);
    EXPECT_EQ(MetaballsEffect::edgeTable[255], 0);
}

TEST(MetaballsInterpolation, PlacesTheCrossingOnTheEdge)
{
    const Vertex p1{1.0f, 2.0f, 3.0f};
    const Vertex p2{2.0f, 2.0f, 3.0f};
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double v1;
        double v2;
        float x;
    } cases[] = {
        {5.0, 15.0, 1.5f},         {10.000005, 30.0, 1.0f}, {0.0, 9.999995, 2.0f},
        {12.0, 4.0, 1.25f},        {infinity, 5.0, 2.0f},   {5.0, infinity, 1.0f},
    };
    for (const auto& c : cases) {
        const Vertex v = MetaballsEffect::interpolate(10.0, p1, p2, c.v1, c.v2);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.v1 << " to " << c.v2;
        EXPECT_FLOAT_EQ(v.y, 2.0f);
        EXPECT_FLOAT_EQ(v.z, 3.0f);
    }
}

class MetaballsTest : public EffectTest {
protected:
    MetaballsTest() : EffectTest(96, 96), balls(&demo, "balls", 0, 100000, 0) {}

    MetaballsEffect balls;
};

TEST_F(MetaballsTest, OneBallGivesAClosedSurfaceAroundIt)
{
    balls.balls = {};
    balls.balls[1] = {5.3f, 6.1f, 5.7f, 90.0f}; // radius 3 at the iso level
    balls.simulate(0);
    ASSERT_GT(balls.triangleCount, 0u);

    // Closed and consistently wound: every edge of a triangle is met once, in the other
    // direction, by a neighbour.
    using Point = std::tuple<float, float, float>;
    std::map<std::pair<Point, Point>, int> edges;
    for (std::size_t t = 0; t < balls.triangleCount; ++t) {
        const auto& tri = balls.triangles[t];
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& a = tri[static_cast<std::size_t>(corner)];
            const Vertex& b = tri[static_cast<std::size_t>((corner + 1) % 3)];
            ++edges[{{a.x, a.y, a.z}, {b.x, b.y, b.z}}];
            const double distance = std::hypot(a.x - 5.3, a.y - 6.1, a.z - 5.7);
            EXPECT_NEAR(distance, 3.0, 0.5) << "triangle " << t;
        }
    }
    for (const auto& [edge, uses] : edges) {
        EXPECT_EQ(uses, 1);
        const auto reverse = edges.find({edge.second, edge.first});
        ASSERT_NE(reverse, edges.end()) << "an open edge";
        EXPECT_EQ(reverse->second, 1);
    }
}

TEST_F(MetaballsTest, NoFieldNoSurface)
{
    balls.balls = {};
    balls.simulate(0);
    EXPECT_EQ(balls.triangleCount, 0u);
}

TEST_F(MetaballsTest, BallOnAGridPointGivesNoNaN)
{
    // At time 0 ball 0 sits on grid point (0, 0, 0), an infinite sample. Ball 2, too weak to
    // lift its neighbours above the iso level, puts the surface on edges from an infinite corner.
    const std::array<float, 3> ball2Places[] = {{6.5f, 6.5f, 5.5f}, {8.0f, 3.0f, 2.0f}};
    for (const auto& place : ball2Places) {
        balls.balls[0].x = 0.0f;
        balls.balls[2].x = place[0];
        balls.balls[2].y = place[1];
        balls.balls[2].z = place[2];
        balls.simulate(0);
        EXPECT_TRUE(std::isinf(balls.field[0][0][0]));
        ASSERT_GT(balls.triangleCount, 0u);
        for (std::size_t t = 0; t < balls.triangleCount; ++t) {
            for (const Vertex& v : balls.triangles[t]) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                    << "triangle " << t << " with ball 2 at " << place[0] << "," << place[1] << "," << place[2];
            }
        }
    }
}

TEST_F(MetaballsTest, BallZeroMovesByTheAbsoluteTime)
{
    for (std::uint32_t time : {0u, 1000u, 2000u, 2000u}) {
        balls.simulate(time);
    }
    EXPECT_NEAR(balls.balls[0].x, 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(balls.balls[1].x, 5.5f);
    EXPECT_FLOAT_EQ(balls.balls[2].x, 6.5f);
}

TEST_F(MetaballsTest, DrawsTheLitSurfaceAndSwitchesTheLightOff)
{
    // A projection that shows the whole grid, which lies from z -1 to z 10 in front of the
    // translation the effect loads.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 12.0, -1.0, 12.0, -20.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    balls.render(0);

    // No colour material: the default material under light 0's ambient 0.5 and the model's
    // ambient 0.2 gives 0.2 * (0.5 + 0.2) = 0.14; the diffuse term is 0 for the current normal
    // (0, 0, 1), which faces away from the light.
    const Rgb lit{36, 36, 36};
    EXPECT_TRUE(near(pixel(96 * 6 / 13, 96 * 6 / 13), lit)) << "inside balls 1 and 2";
    EXPECT_TRUE(near(pixel(96 * 1 / 13, 96 * 1 / 13), lit)) << "inside ball 0";
    EXPECT_TRUE(near(pixel(95, 95), Black));
    EXPECT_FALSE(enabled(GL_LIGHTING));
    EXPECT_FALSE(enabled(GL_LIGHT0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
