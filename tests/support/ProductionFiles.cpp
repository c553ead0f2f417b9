/*
 * Writes small data files for tests: images through DevIL, 3DS models through lib3ds and a silent
 * tracker module byte by byte, while makeProduction fills a copy of a test production with them,
 * following its data-files.txt list. Pixel colours come from a PixelSource called once per pixel,
 * row by row from the top. Each writer creates the target's parent folders and throws when the
 * file cannot be written.
 */
#include "support/ProductionFiles.h"

#include <IL/il.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/TempDirectory.h"

namespace {

// Maps a channel count to the DevIL pixel format of the same layout.
ILenum imageFormat(int channels)
{
    switch (channels) {
    case 1:
        return IL_LUMINANCE;
    case 3:
        return IL_RGB;
    case 4:
        return IL_RGBA;
    default:
        throw std::invalid_argument("an image has 1, 3 or 4 channels, not " + std::to_string(channels));
    }
}

void copyName(char* target, std::size_t capacity, const std::string& name)
{
    // The name is copied with its terminator, so it needs one byte to spare; e.g. with capacity 17
    // a 16-character name fits and a 17-character one throws.
    if (name.size() >= capacity) {
        throw std::invalid_argument("3DS names hold at most " + std::to_string(capacity - 1) + " characters: " + name);
    }
    std::memcpy(target, name.c_str(), name.size() + 1);
}

// Big-endian 16-bit word, the order the module format stores them in: 0x0102 gives byte 1, then
// byte 2.
void putWord(std::vector<char>& out, unsigned value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

} // namespace

PixelSource plain(Rgba colour)
{
    return [colour](int, int) { return colour; };
}

void writeImage(const std::filesystem::path& file, int width, int height, int channels, const PixelSource& pixels)
{
    std::vector<ILubyte> data;
    data.reserve(static_cast<std::size_t>(width * height * channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba colour = pixels(x, y);
            // Takes the first `channels` bytes of each colour: red alone for grey, RGB for 3, all
            // four for 4.
            data.insert(data.end(), colour.begin(), colour.begin() + (channels == 1 ? 1 : channels));
        }
    }
    std::filesystem::create_directories(file.parent_path());
    // Initialising and allowing overwrites on every call lets a test write the same path again.
    ilInit();
    ilEnable(IL_FILE_OVERWRITE);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const bool made = ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1,
                                 static_cast<ILubyte>(channels), imageFormat(channels), IL_UNSIGNED_BYTE, data.data());
    // The buffer starts with row y = 0, so the origin is declared upper-left to keep that row on
    // top in the saved file.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    const bool saved = made && ilSaveImage(file.c_str());
    // The image is deleted before any throw, so a failed save leaves no DevIL image behind.
    ilDeleteImages(1, &image);
    if (!saved) {
        throw std::runtime_error("cannot write the image " + file.string());
    }
}

void writeModel(const std::filesystem::path& file, const std::vector<ModelMaterial>& materials,
                const std::vector<std::string>& cameras)
{
    std::filesystem::create_directories(file.parent_path());
    Lib3dsFile* model = lib3ds_file_new();
    // Inserting puts each in front of the list; inserting backwards keeps the order given.
    for (auto it = materials.rbegin(); it != materials.rend(); ++it) {
        Lib3dsMaterial* material = lib3ds_material_new();
        copyName(material->name, sizeof(material->name), it->name);
        copyName(material->texture1_map.name, sizeof(material->texture1_map.name), it->textureMap);
        lib3ds_file_insert_material(model, material);
    }
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        Lib3dsCamera* camera = lib3ds_camera_new(it->c_str());
        // Each camera gets its target one unit along negative z and a 45-degree field of view.
        camera->target[2] = -1.0f;
        camera->fov = 45.0f;
        lib3ds_file_insert_camera(model, camera);
    }
    const bool saved = lib3ds_file_save(model, file.c_str());
    lib3ds_file_free(model);
    if (!saved) {
        throw std::runtime_error("cannot write the model " + file.string());
    }
}

// Lays out a four-channel "M.K." module: a 20-byte title, 31 sample headers of 30 bytes, song
// length and one more byte, 128 order entries, the tag, one all-zero pattern and 16 sample bytes,
// 2124 bytes in all.
void writeSilentModule(const std::filesystem::path& file)
{
    constexpr int SampleSlots = 31;
    constexpr int OrderSlots = 128;
    constexpr int PatternBytes = 64 * 4 * 4; // rows x channels x cell
    constexpr int SampleBytes = 16;
    std::vector<char> out(20, 0); // title
    for (int slot = 0; slot < SampleSlots; ++slot) {
        out.insert(out.end(), 22, 0); // name
        // Only the first slot has a sample, its length given in 2-byte words: 16 bytes are 8
        // words.
        putWord(out, slot == 0 ? SampleBytes / 2 : 0);
        out.push_back(0);  // finetune
        out.push_back(0);  // volume: silent
        putWord(out, 0);   // loop start
        // A loop length of one word means no loop.
        putWord(out, 1);   // loop length
    }
    out.push_back(1);   // one order
    out.push_back(127);
    // All 128 order entries point at pattern 0, the only pattern written.
    out.insert(out.end(), OrderSlots, 0);
    for (char c : {'M', '.', 'K', '.'}) {
        out.push_back(c);
    }
    // 64 rows of empty cells play nothing; at the format's default speed of 6 ticks a row and 50
    // ticks a second the pattern lasts 64 × 6 / 50 ≈ 7.7 s.
    out.insert(out.end(), PatternBytes, 0);
    out.insert(out.end(), SampleBytes, 0);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!stream) {
        throw std::runtime_error("cannot write the module " + file.string());
    }
}

void makeProduction(const std::string& name, const std::filesystem::path& folder)
{
    const std::filesystem::path source = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/productions" / name;
    std::filesystem::copy(source, folder, std::filesystem::copy_options::recursive);
    const std::string files = readFileText(folder / "data-files.txt");
    // The list is removed so it does not stay among the production's files.
    std::filesystem::remove(folder / "data-files.txt");
    writeImage(folder / "data/graphics/loading.jpg", 16, 16, 3, plain({255, 255, 255, 255}));
    // data-files.txt: one "kind path" a line, for the files the script names.
    std::size_t at = 0;
    while (at < files.size()) {
        std::size_t end = files.find('\n', at);
        // A last line with no line feed ends at the text's end; e.g. "texture data/a.png" gives
        // kind "texture" and the path folder/data/a.png.
        end = end == std::string::npos ? files.size() : end;
        const std::string line = files.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        // Empty lines and lines with no space are skipped, not rejected.
        if (line.empty() || space == std::string::npos) {
            continue;
        }
        const std::string kind = line.substr(0, space);
        const std::filesystem::path path = folder / line.substr(space + 1);
        if (kind == "texture") {
            writeImage(path, 4, 4, 3, plain({200, 40, 40, 255}));
        } else if (kind == "model") {
            // One material named plain with no texture map, and one camera.
            writeModel(path, {{"plain", ""}}, {"camera"});
        } else if (kind == "music") {
            writeSilentModule(path);
        } else {
            throw std::invalid_argument("unknown kind of data file in " + name + ": " + kind);
        }
    }
}
