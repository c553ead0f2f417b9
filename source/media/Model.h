#pragma once

#include <deque>
#include <string>

#include "media/NameLibrary.h"

struct Lib3dsFile;
struct Lib3dsMaterial;
class Texture;

class Model {
public:
    Model(std::string name, std::string file, std::string texturesPath);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Reads the 3DS file from the directory tree, resolves the materials' texture keys against
    // the library's files, takes the first camera and evaluates frame 0. False (after its
    // message) when the file cannot be read or has no camera.
    bool load(const NameLibrary<Texture>& textures);

    std::string name;
    std::string file;
    std::string texturesPath;
    Lib3dsFile* file3ds = nullptr;
    const char* cameraName = nullptr;
    // The materials' texture keys, one per material; each material's user data points at its
    // key here, so keys of any length survive (a deque never moves what it holds).
    std::deque<std::string> textureKeys;
};

// The name of the library texture that shows the material's texture map; "" when none.
const char* materialTextureKey(const Lib3dsMaterial* material);

using ModelLibrary = NameLibrary<Model>;
