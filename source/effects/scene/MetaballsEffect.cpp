#include "effects/scene/MetaballsEffect.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "effects/scene/MarchingCubesTables.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    // Read and ignored: the effect has no parameters.
    {"a", ValueKind::Int},
};

using marching_cubes::cornerCount;
using marching_cubes::cornerOffset;
using marching_cubes::edgeCorners;
using marching_cubes::edgeCount;
using marching_cubes::edgeTable;
using marching_cubes::triangleTable;

// A ball's share of the field at a squared distance; infinite on the ball itself (ball 0 starts
// on a grid point), which interpolate copes with.
float charge(float strength, float squaredDistance)
{
    if (strength == 0.0f) {
        return 0.0f;
    }
    if (squaredDistance == 0.0f) {
        return std::copysign(std::numeric_limits<float>::infinity(), strength);
    }
    return strength / squaredDistance;
}

render::Light surfaceLight()
{
    render::Light light;
    light.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    return light;
}

// In eye space: given under an identity modelview.
constexpr std::array<float, 4> lightPosition{0.0f, 10.0f, -8.0f, 0.5f};

} // namespace

constinit const EffectDescriptor MetaballsEffect::descriptor{
    .type = {.keyword = "metaballs", .keys = keys},
    // Its ball moves on from where earlier renders left it.
    .carriesState = true,
    .make = [](EffectHeader header, const EffectValues&) -> std::unique_ptr<Effect> {
        return std::make_unique<MetaballsEffect>(std::move(header));
    },
};

MetaballsEffect::MetaballsEffect(EffectHeader header) : Effect(std::move(header))
{
    balls[0].strength = 10.0f;
    // Balls 1 and 2 sit close together in the middle of the grid so that their fields merge
    // into one blob; half-unit positions keep them off the grid points.
    balls[1] = {5.5f, 5.5f, 5.5f, 8.0f};
    balls[2] = {6.5f, 6.5f, 5.5f, 5.0f};
}

void MetaballsEffect::render(std::uint32_t time)
{
    render::Renderer& renderer = render::current();
    // Everything set here (lighting, light 0, colour material, the current colour, the
    // modelview) is put back as it was at the end.
    const render::DrawState saved = renderer.saveState();
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.pushMatrix();

    renderer.loadIdentity();
    renderer.enable(render::Capability::Lighting);
    renderer.enableLight(0, true);
    renderer.light(0, surfaceLight());
    renderer.lightPosition(0, lightPosition);
    // The grid's centre on the view axis, in front of the camera.
    const float centre = 0.5f * static_cast<float>(gridSize - 1);
    renderer.translate(-centre, -centre, -viewDistance - centre);
    // The yellow current colour is the surface's material.
    renderer.enable(render::Capability::ColorMaterial);
    renderer.color(1.0f, 1.0f, 0.0f, 1.0f);

    simulate(time);
    drawSurface(renderer);

    renderer.popMatrix();
    renderer.restoreState(saved);
}

void MetaballsEffect::drawSurface(render::Renderer& renderer) const
{
    renderer.begin(render::Primitive::Triangles);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const Vertex& n = normals[t][corner];
            const Vertex& v = triangles[t][corner];
            renderer.normal(n.x, n.y, n.z);
            renderer.vertex(v.x, v.y, v.z);
        }
    }
    renderer.end();
}

void MetaballsEffect::simulate(std::uint32_t time)
{
    // The absolute time, not the frame's length: the ball speeds up as the demo goes on.
    balls[0].x += static_cast<float>(time) * 0.0001f;
    sampleField();
    triangleCount = 0;
    for (int i = 0; i + 1 < gridSize; ++i) {
        for (int j = 0; j + 1 < gridSize; ++j) {
            for (int k = 0; k + 1 < gridSize; ++k) {
                polygoniseCell(i, j, k);
            }
        }
    }
}

void MetaballsEffect::sampleField()
{
    for (int i = 0; i < gridSize; ++i) {
        for (int j = 0; j < gridSize; ++j) {
            for (int k = 0; k < gridSize; ++k) {
                float sum = 0.0f;
                for (const Ball& ball : balls) {
                    const float dx = static_cast<float>(i) - ball.x;
                    const float dy = static_cast<float>(j) - ball.y;
                    const float dz = static_cast<float>(k) - ball.z;
                    const float distance = std::sqrt(dz * dz + dy * dy + dx * dx);
                    sum += charge(ball.strength, distance * distance);
                }
                field[i][j][k] = sum;
            }
        }
    }
}

void MetaballsEffect::polygoniseCell(int i, int j, int k)
{
    Vertex corner[cornerCount];
    double value[cornerCount];
    int cube = 0;
    for (int n = 0; n < cornerCount; ++n) {
        const int ci = i + cornerOffset[n][0];
        const int cj = j + cornerOffset[n][1];
        const int ck = k + cornerOffset[n][2];
        corner[n] = {static_cast<float>(ci), static_cast<float>(cj), static_cast<float>(ck)};
        value[n] = field[ci][cj][ck];
        if (value[n] < isoLevel) {
            cube |= 1 << n;
        }
    }
    const std::int32_t crossed = edgeTable[static_cast<std::size_t>(cube)];
    if (crossed == 0) {
        return;
    }
    Vertex onEdge[edgeCount];
    for (int edge = 0; edge < edgeCount; ++edge) {
        if (crossed & (1 << edge)) {
            const int a = edgeCorners[edge][0];
            const int b = edgeCorners[edge][1];
            onEdge[edge] = interpolate(isoLevel, corner[a], corner[b], value[a], value[b]);
        }
    }
    const auto& row = triangleTable[static_cast<std::size_t>(cube)];
    for (std::size_t n = 0; row[n] != -1; n += 3) {
        const Triangle triangle{onEdge[row[n]], onEdge[row[n + 1]], onEdge[row[n + 2]]};
        normals[triangleCount] = {surfaceNormal(triangle[0]), surfaceNormal(triangle[1]), surfaceNormal(triangle[2])};
        triangles[triangleCount++] = triangle;
    }
}

MetaballsEffect::Vertex MetaballsEffect::surfaceNormal(const Vertex& p) const
{
    // Each ball's strength / d^2 has the gradient -2 strength (p - ball) / d^4; the normal is
    // the sum's opposite. A ball right on p (or at infinity) adds no direction.
    double x = 0.0, y = 0.0, z = 0.0;
    for (const Ball& ball : balls) {
        const double dx = p.x - ball.x, dy = p.y - ball.y, dz = p.z - ball.z;
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared == 0.0 || !std::isfinite(squared)) {
            continue;
        }
        const double weight = 2.0 * ball.strength / (squared * squared);
        x += weight * dx;
        y += weight * dy;
        z += weight * dz;
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length)) {
        // Where the balls' pulls cancel, face the viewer.
        return {0.0f, 0.0f, 1.0f};
    }
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

MetaballsEffect::Vertex MetaballsEffect::interpolate(double isoLevel, const Vertex& p1, const Vertex& p2, double v1,
                                                     double v2)
{
    if (std::fabs(isoLevel - v1) < 0.00001) {
        return p1;
    }
    if (std::fabs(isoLevel - v2) < 0.00001) {
        return p2;
    }
    // An infinite sample (a ball on a grid point) pushes the crossing all the way to the other
    // corner, the limit of the formula below, which would give NaN.
    if (std::isinf(v1)) {
        return p2;
    }
    if (std::isinf(v2)) {
        return p1;
    }
    const double mu = (isoLevel - v1) / (v2 - v1);
    return {static_cast<float>(p1.x + mu * (p2.x - p1.x)), static_cast<float>(p1.y + mu * (p2.y - p1.y)),
            static_cast<float>(p1.z + mu * (p2.z - p1.z))};
}
