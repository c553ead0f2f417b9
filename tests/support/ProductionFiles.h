#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writers of the data files a production holds, so that tests make their own small ones.

using Rgba = std::array<std::uint8_t, 4>;
// The colour at (x, y) of the picture, y = 0 the top row.
using PixelSource = std::function<Rgba(int x, int y)>;

// An image file of 1 (grey), 3 (RGB) or 4 (RGBA) channels; the format follows the file's
// extension (png, jpg, bmp, tga). Throws when it cannot be written.
void writeImage(const std::filesystem::path& file, int width, int height, int channels, const PixelSource& pixels);

// One colour all over.
PixelSource plain(Rgba colour);

struct ModelMaterial {
    std::string name;
    std::string textureMap; // file name of the first texture map; empty for none
};

// A 3DS file with the given materials and cameras (in this order) and no meshes.
void writeModel(const std::filesystem::path& file, const std::vector<ModelMaterial>& materials,
                const std::vector<std::string>& cameras);

// A four-channel tracker module that plays several seconds of silence.
void writeSilentModule(const std::filesystem::path& file);

// Copies tests/productions/<name> into folder and writes the data files its script names:
// a white loading picture, a plain texture per graphic, a model with one camera per model and
// a silent module as its music.
void makeProduction(const std::string& name, const std::filesystem::path& folder);
