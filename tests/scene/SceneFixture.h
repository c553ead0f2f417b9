#pragma once

#include <string>

// A small 3DS scene written with lib3ds's own writer, for the scene tests and the benchmark:
//  - camera "Camera01" at (0, -10, 0) looking at its target at the origin;
//  - light "Omni01" (omni) and "Spot01" (spot, aimed at the origin);
//  - materials "Matte" (no texture map, shininess 0.8) and "Skin" (texture map SKIN.PNG);
//  - a "$$$DUMMY" node whose children are "Box" (a 2 x 2 x 2 cube around the origin in Matte,
//    without texture coordinates) and "Panel" (a 2 x 2 square at x 3 to 5 facing the camera,
//    in Skin, with texture coordinates);
//  - frames 0 to sceneFrames; Box rises linearly from z 0 at frame 0 to z boxRise at the last.
namespace scene_fixture {

constexpr int sceneFrames = 4;
constexpr float boxRise = 4.0f;
constexpr const char* cameraName = "Camera01";
constexpr const char* textureMapName = "SKIN.PNG";

// Writes the scene to path; false when lib3ds cannot write it.
bool write(const std::string& path);

} // namespace scene_fixture
