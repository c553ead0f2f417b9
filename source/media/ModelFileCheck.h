#pragma once

#include <cstdint>
#include <span>
#include <string>

struct Lib3dsFile;

// Walks a 3DS file's chunk tree before lib3ds reads it: every chunk at least its header long and
// inside its parent, counts that fit their chunk, names ended within their chunk, keyframe node
// parents that exist without cycles, bounded depth. False with the reason in `error`.
bool checkModelBytes(std::span<const std::uint8_t> bytes, std::string& error);

// What lib3ds made of it, before anything draws it: face indices below the point count, points
// wherever there are faces, keyframes in strictly rising frame order.
bool checkLoadedModel(const Lib3dsFile& model, std::string& error);
