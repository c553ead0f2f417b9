#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"

namespace render {
class Renderer;
}

// An implicit surface around three charges, sampled on a 12^3 grid and polygonised with
// marching cubes every frame, drawn yellow and lit in front of the camera. Nothing of it
// comes from the script.
class MetaballsEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    static constexpr int gridSize = 12;
    static constexpr int ballCount = 3;
    // At most five triangles per cell.
    static constexpr std::size_t maxTriangles = 5 * (gridSize - 1) * (gridSize - 1) * (gridSize - 1);

    struct Ball {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float strength = 0.0f;
    };

    struct Vertex {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    using Triangle = std::array<Vertex, 3>;

    explicit MetaballsEffect(EffectHeader header);

    void render(std::uint32_t time) override;

    // The CPU half of a render: moves ball 0 for the frame at time, resamples the field and
    // fills triangles with the surface.
    void simulate(std::uint32_t time);

    std::array<Ball, ballCount> balls;
    float field[gridSize][gridSize][gridSize] = {};
    double isoLevel = 10.0;

    // The surface of the last simulate, in drawing order, with the unit normal at each corner
    // (pointing out of the surface, down the field's gradient).
    std::array<Triangle, maxTriangles> triangles;
    std::array<Triangle, maxTriangles> normals;
    std::size_t triangleCount = 0;

    // How far in front of the eye the grid's centre lies: the window's 45 degree view is twice
    // the grid's size high there, so the grid fills about half the screen height.
    static constexpr float viewDistance = 29.0f;

    // The point where the surface crosses the edge from p1 (value v1) to p2 (value v2).
    static Vertex interpolate(double isoLevel, const Vertex& p1, const Vertex& p2, double v1, double v2);

private:
    void sampleField();
    void polygoniseCell(int i, int j, int k);
    // The outward unit normal of the surface at p: the field falls fastest along it.
    Vertex surfaceNormal(const Vertex& p) const;
    void drawSurface(render::Renderer& renderer) const;
};
