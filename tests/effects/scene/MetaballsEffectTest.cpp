/*
 * Checks the marching-cubes tables and MetaballsEffect's surface building against their own rules
 * rather than against stored meshes. The table test checks each row's length, the edges it uses
 * and a few known rows. The interpolation test pins down where a crossing lands on one cube edge,
 * including infinite samples. The fixture tests set the balls by hand, call simulate, and read
 * triangles, normals and field. They then check that the surface is closed and consistently wound,
 * that an empty field gives no triangles, that infinite samples yield no NaNs, and that drawing
 * leaves the caller's renderer state as it found it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "effects/EffectFixture.h"
#include "effects/scene/MarchingCubesTables.h"
#include "effects/scene/MetaballsEffect.h"
#include "effects/scene/RendererProbes.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::renderer;
using render::Capability;

using Vertex = MetaballsEffect::Vertex;

// Counts the entries before the first -1 terminator, capped at the row's 16 slots, so a row with
// no terminator reads as full length.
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
        const auto& row = marching_cubes::triangleTable[static_cast<std::size_t>(cube)];
        const int length = rowLength(row);
        // Rows list whole triangles, three edge indices each, so any length that is not a multiple
        // of three means a damaged row.
        ASSERT_EQ(length % 3, 0) << "row " << cube;
        triangles += length / 3;
        // The triangles use exactly the edges that the edge table says the surface crosses.
        std::int32_t used = 0;
        for (int n = 0; n < length; ++n) {
            // Edge indices run 0 to 11, so each one sets a single bit of the 12-bit mask that
            // edgeTable keeps per cube.
            used |= 1 << row[static_cast<std::size_t>(n)];
        }
        EXPECT_EQ(used, marching_cubes::edgeTable[static_cast<std::size_t>(cube)]) << "row " << cube;
    }
    // The total over all 256 cube cases, which catches a row that has lost or gained a triangle
    // while still being a multiple of three long.
    EXPECT_EQ(triangles, 820);

    // Cubes 0 and 255 (all corners on one side) have no surface. Cube 254 is the complement of
    // cube 1, the same triangle with the opposite winding.
    const std::map<int, std::vector<int>> knownRows = {
        {0, {}}, {1, {0, 8, 3}}, {2, {0, 1, 9}}, {3, {1, 8, 3, 9, 8, 1}}, {254, {0, 3, 8}}, {255, {}},
    };
    for (const auto& [cube, entries] : knownRows) {
        const auto& row = marching_cubes::triangleTable[static_cast<std::size_t>(cube)];
        EXPECT_EQ(std::vector<int>(row.begin(), row.begin() + rowLength(row)), entries) << "row " << cube;
    }
    // 0x109 sets bits 0, 3 and 8, the three edges row 1 uses.
    EXPECT_EQ(marching_cubes::edgeTable[1], 0x109);
    EXPECT_EQ(marching_cubes::edgeTable[255], 0);
}

TEST(MetaballsInterpolation, PlacesTheCrossingOnTheEdge)
{
    const Vertex p1{1.0f, 2.0f, 3.0f};
    const Vertex p2{2.0f, 2.0f, 3.0f};
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case gives the two samples and the x the crossing must land on, with iso level 10,
    // between x 1 and x 2. For example, 12 to 4 gives (10 - 12) / (4 - 12) = 0.25, so x is 1.25. A
    // sample within about 1e-5 of the iso level takes that end's point. An infinite sample puts
    // the crossing at the finite end.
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
    // A 96 x 96 window for the rendering test.
    MetaballsTest() : EffectTest(96, 96), balls({&stage, "balls", 0, 100000, 0}) {}

    MetaballsEffect balls;
};

TEST_F(MetaballsTest, OneBallGivesAClosedSurfaceAroundIt)
{
    // Clearing every ball first leaves only ball 1 contributing to the field.
    balls.balls = {};
    balls.balls[1] = {5.3f, 6.1f, 5.7f, 90.0f}; // radius 3 at the iso level
    balls.simulate(0);
    ASSERT_GT(balls.triangleCount, 0u);

    // Closed and consistently wound: every edge of a triangle is met once, in the other
    // direction, by a neighbour.
    using Point = std::tuple<float, float, float>;
    // Keyed by the directed edge with vertices compared exactly, so neighbouring triangles must
    // produce bit-identical shared vertices for the reverse lookup to find them.
    std::map<std::pair<Point, Point>, int> edges;
    for (std::size_t t = 0; t < balls.triangleCount; ++t) {
        const auto& tri = balls.triangles[t];
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& a = tri[static_cast<std::size_t>(corner)];
            const Vertex& b = tri[static_cast<std::size_t>((corner + 1) % 3)];
            ++edges[{{a.x, a.y, a.z}, {b.x, b.y, b.z}}];
            const double distance = std::hypot(a.x - 5.3, a.y - 6.1, a.z - 5.7);
            // The tolerance allows for the grid's coarse approximation of the sphere.
            EXPECT_NEAR(distance, 3.0, 0.5) << "triangle " << t;
            // Around one ball the field falls straight outwards: the normal points away from it.
            const Vertex& n = balls.normals[t][static_cast<std::size_t>(corner)];
            EXPECT_NEAR(std::hypot(n.x, n.y, n.z), 1.0, 1e-5) << "triangle " << t;
            // The normal's dot product with the unit vector from the centre. More than 0.999 means
            // at most about 2.6 degrees off radial.
            const double outwards = (n.x * (a.x - 5.3) + n.y * (a.y - 6.1) + n.z * (a.z - 5.7)) / distance;
            EXPECT_GT(outwards, 0.999) << "triangle " << t;
        }
    }
    for (const auto& [edge, uses] : edges) {
        // A count of 2 would mean two triangles share an edge in the same direction, which is a
        // winding flip.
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
    // Only ball 2 moves between iterations. Ball 0 is pinned to x 0 each time, because simulate(0)
    // runs again with the state left by the previous pass.
    for (const auto& place : ball2Places) {
        balls.balls[0].x = 0.0f;
        balls.balls[2].x = place[0];
        balls.balls[2].y = place[1];
        balls.balls[2].z = place[2];
        balls.simulate(0);
        // Confirms the setup: the corner sample really is infinite, so the test exercises the
        // infinite-corner path.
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
    // The repeated 2000 checks that the position depends on the time value, not on how many calls
    // have been made.
    for (std::uint32_t time : {0u, 1000u, 2000u, 2000u}) {
        balls.simulate(time);
    }
    EXPECT_NEAR(balls.balls[0].x, 0.5f, 1e-5);
    // Balls 1 and 2 keep their starting x at these times. Only ball 0 is driven by the time.
    EXPECT_FLOAT_EQ(balls.balls[1].x, 5.5f);
    EXPECT_FLOAT_EQ(balls.balls[2].x, 6.5f);
}

int brightness(const Rgb& colour)
{
    // Sum of the three channels, 0 to 765.
    return colour[0] + colour[1] + colour[2];
}

TEST_F(MetaballsTest, ShowsAYellowShadedBallInFrontOfTheCameraAndRestoresTheState)
{
    // One ball of radius 3 in the grid's centre; the fixture's projection is the window's.
    balls.balls = {};
    // Strength 90 gives radius 3, as in the closed-surface test, centred in the grid.
    balls.balls[1] = {5.5f, 5.5f, 5.5f, 90.0f};
    // The modelview translation and the colour set here are the caller's state that render must
    // leave in place afterwards.
    renderer_probes::clearFrame(render::ClearColor | render::ClearDepth);
    renderer().matrixMode(render::MatrixMode::ModelView);
    renderer().loadIdentity();
    renderer().translate(3.0f, 4.0f, 5.0f);
    renderer().color(0.25f, 0.5f, 0.75f, 1.0f);
    const render::Matrix modelview = renderer().modelView();

    balls.render(0);

    // 29 units away under a 45 degree view 96 pixels high, radius 3 is 12 pixels.
    const Rgb middle = centre();
    EXPECT_GT(middle[0], 100) << "the surface shows in the middle of the view";
    EXPECT_NEAR(middle[1], middle[0], 2) << "yellow";
    EXPECT_LE(middle[2], 2) << "yellow";
    // Probes 10 pixels from the centre, inside the 12-pixel radius.
    for (const auto& [x, y] : {std::pair{48, 58}, {48, 38}, {38, 48}, {58, 48}}) {
        EXPECT_GT(brightness(pixel(x, y)), 60) << x << "," << y << " inside the ball";
    }
    // Probes 16 pixels from the centre, outside the radius.
    for (const auto& [x, y] : {std::pair{48, 64}, {48, 32}, {32, 48}, {64, 48}}) {
        EXPECT_TRUE(near(pixel(x, y), Black)) << x << "," << y << " outside the ball";
    }
    // The light sits above the ball: the normals shade its top brighter than its bottom.
    EXPECT_GT(brightness(pixel(48, 57)), brightness(pixel(48, 39)) + 60);

    // After drawing, lighting, light 0 and colour material must all be off again, and the saved
    // modelview and colour must be back.
    EXPECT_FALSE(enabled(Capability::Lighting));
    EXPECT_FALSE(renderer_probes::lightOn(0));
    EXPECT_FALSE(enabled(Capability::ColorMaterial));
    EXPECT_TRUE(renderer().modelView() == modelview);
    const render::Rgba colour = renderer().currentColor();
    EXPECT_FLOAT_EQ(colour.red, 0.25f);
    EXPECT_FLOAT_EQ(colour.green, 0.5f);
    EXPECT_FLOAT_EQ(colour.blue, 0.75f);
    // Also checks that the matrix mode was returned to modelview, so later matrix calls of the
    // caller act where they expect.
    EXPECT_TRUE(renderer_probes::matrixCallsActOnModelView());
}

} // namespace
