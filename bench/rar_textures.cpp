// Loading 50 textures (read + decode + upload) from a solid data.dat versus from the directory.

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "libs/rararchive/ArchiveWriter.h"
#include "media/DataSource.h"
#include "media/Texture.h"
#include "platform/GLSurface.h"
#include "rar_samples.h"

using namespace rarbench;
namespace fs = std::filesystem;

namespace {

constexpr int kTextures = 50;
constexpr int kSize = 256;

std::string textureName(int i)
{
    return "data/textures/t" + std::to_string(i) + ".tga";
}

struct Timing {
    double readSeconds = 0;
    double totalSeconds = 0;
    bool ok = true;
};

Timing loadAll(bool useArchive)
{
    Timing timing;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTextures; ++i) {
        auto readStart = std::chrono::steady_clock::now();
        std::optional<DataFile> file = readDataFile(textureName(i), useArchive);
        timing.readSeconds += secondsSince(readStart);
        Texture texture("t" + std::to_string(i), textureName(i));
        timing.ok = timing.ok && file && texture.load(file->data(), file->size);
        glDeleteTextures(1, &texture.glName);
    }
    glFinish();
    timing.totalSeconds = secondsSince(start);
    return timing;
}

void report(const char* label, const Timing& timing)
{
    std::printf("%-40s total %8.3f s (%6.2f ms per texture), of which reading %8.3f s%s\n", label, timing.totalSeconds,
                1000 * timing.totalSeconds / kTextures, timing.readSeconds, timing.ok ? "" : "  (LOADING FAILED)");
}

} // namespace

int main()
{
    std::string error;
    auto surface = platform::GLSurface::create({"bench", 64, 64, 32, true, false}, &error);
    if (!surface) {
        std::fprintf(stderr, "no GL surface: %s\n", error.c_str());
        return 1;
    }
    fs::path dir = fs::temp_directory_path() / ("bench_rar_textures." + std::to_string(getpid()));
    fs::create_directories(dir / "data/textures");
    std::vector<rararchive::PackFile> files;
    for (int i = 0; i < kTextures; ++i) {
        Bytes data = image(kSize, kSize, static_cast<unsigned>(i));
        std::ofstream((dir / textureName(i)).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        files.push_back({textureName(i), std::move(data)});
    }
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::printf("%d textures of %dx%d (24-bit TGA, %zu bytes each)\n", kTextures, kSize, kSize, files[0].data.size());
    report("from the directory", loadAll(false));
    // Non-solid for comparison: each entry unpacks on its own instead of after all before it.
    for (bool solid : {true, false}) {
        rararchive::PackOptions options;
        options.solid = solid;
        options.encoder.multimedia = true;
        rararchive::PackResult packed = rararchive::packArchive(files, options);
        std::ofstream("data.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.archive.data()),
                   static_cast<std::streamsize>(packed.archive.size()));
        std::string label = std::string(solid ? "from solid" : "from non-solid") + " data.dat (" +
                            std::to_string(packed.archive.size()) + " B)";
        report(label.c_str(), loadAll(true));
    }

    fs::current_path(previous);
    fs::remove_all(dir);
    return 0;
}
