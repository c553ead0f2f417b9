#pragma once

#include <array>
#include <cstdint>

// The lookup tables of marching cubes. A cell's cube index has bit n set when its corner n lies
// below the iso level.
namespace marching_cubes {

inline constexpr int cornerCount = 8;
inline constexpr int edgeCount = 12;

// Corner n of the cell at (i, j, k) lies at (i, j, k) + cornerOffset[n].
inline constexpr int cornerOffset[cornerCount][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
};

// The two corners each edge joins.
inline constexpr int edgeCorners[edgeCount][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// Per cube index, bit e set when the surface crosses edge e.
extern const std::array<std::int32_t, 256> edgeTable;
// Up to five triangles per cube index as triples of edge numbers, each row ending with -1.
extern const std::array<std::array<std::int8_t, 16>, 256> triangleTable;

} // namespace marching_cubes
