#pragma once

#include <string>

// A small 3DS scene written with lib3ds's own writer, for the scene tests and the benchmark:
//  - camera "Camera01" at (0, -10, 0) looking at its target at the origin;
//  - light "Omni01" (omni) and "Spot01" (spot, aimed at the origin);
//  - materials "Matte" (no texture map) and "Skin" (texture map SKIN.PNG, white diffuse,
//    shininess skinShininess);
//  - a "$$$DUMMY" node whose children are "Box" (a 2 x 2 x 2 cube around the origin without
//    texture coordinates, its side towards the camera in Skin, the others in Matte) and then
//    "Panel" (a 2 x 2 square at x 3 to 5 facing the camera, in Skin, with texture coordinates);
//    Panel's child "Tile" is the same square at x -5 to -3 in Matte. Drawn children first, Tile
//    comes after Box, which leaves texturing off; drawn after Panel it would pick up Panel's
//    texture;
//  - a mesh named "$$$DUMMY" as well, a wall behind the rest filling the view, which a player
//    that drew the dummy node would show;
//  - frames 0 to sceneFrames; Box rises linearly from z 0 at frame 0 to z boxRise at the last.
namespace scene_fixture {

constexpr int sceneFrames = 4;
constexpr float boxRise = 4.0f;
constexpr const char* cameraName = "Camera01";
constexpr const char* textureMapName = "SKIN.PNG";
constexpr float skinShininess = 0.75f;

// Writes the scene to path; false when lib3ds cannot write it. Without camera nodes the file
// still has the camera, but no keyframes to view it from. A tileMeshRise gives Tile's mesh a
// matrix raised by that much in z over the same points: drawn through the matrix's inverse,
// the tile shows that much lower.
bool write(const std::string& path, bool cameraNodes = true, float tileMeshRise = 0.0f);

} // namespace scene_fixture
