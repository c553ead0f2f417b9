// Loading 50 textures (read + decode + upload) from the directory, a non-solid and a solid data.dat.
// The archives are read the way the data source does it: one ArchiveSession per load, given the
// whole list of files first. One full decode of the solid archive is timed for comparison.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BenchFrames.h"
#include "libs/rararchive/ArchiveWriter.h"
#include "libs/rararchive/Extraction.h"
#include "media/DataSource.h"
#include "media/Texture.h"
#include "rar_samples.h"
#include "render/Renderer.h"

using namespace rarbench;
namespace fs = std::filesystem;

namespace {

constexpr int kTextures = 50;
constexpr int kSize = 256;

// Appended piece by piece: GCC 12 at -O3 raises a false -Wrestrict on "literal" + std::string&&.
std::string textureLabel(int i)
{
    std::string label("t");
    label += std::to_string(i);
    return label;
}

std::string textureName(int i)
{
    std::string name("data/textures/");
    name += textureLabel(i);
    name += ".tga";
    return name;
}

struct Timing {
    double readSeconds = 0;
    double totalSeconds = 0;
    bool ok = true;
};

std::vector<std::string> allNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kTextures; ++i)
        names.push_back(textureName(i));
    return names;
}

std::optional<DataFile> fromArchive(rararchive::ArchiveSession& session, const std::string& name)
{
    rararchive::ExtractionResult result = session.take(name);
    if (!result.ok)
        return std::nullopt;
    DataFile file;
    file.bytes.reset(result.data.release());
    file.size = result.size;
    return file;
}

Timing loadAll(bool useArchive)
{
    Timing timing;
    Stopwatch start;
    std::optional<rararchive::ArchiveSession> session;
    if (useArchive)
        session.emplace(ArchiveFileName, allNames());
    for (int i = 0; i < kTextures; ++i) {
        Stopwatch readStart;
        std::optional<DataFile> file =
            session ? fromArchive(*session, textureName(i)) : readDataFile(textureName(i), false);
        timing.readSeconds += readStart.seconds();
        Texture texture(textureLabel(i), textureName(i));
        timing.ok = timing.ok && file && texture.load(file->data(), file->size);
    }
    render::current().finish();
    timing.totalSeconds = start.seconds();
    if (session && session->statistics().restarts != 0)
        timing.ok = false;
    return timing;
}

// The last entry of a solid archive needs everything before it: one decode of the whole stream.
double fullDecodeSeconds()
{
    Stopwatch start;
    bool ok = rararchive::extractEntry(ArchiveFileName, textureName(kTextures - 1), nullptr).ok;
    return ok ? start.seconds() : -1;
}

void report(const char* label, const Timing& timing)
{
    std::printf("%-40s total %8.3f s (%6.2f ms per texture), of which reading %8.3f s%s\n", label, timing.totalSeconds,
                1000 * timing.totalSeconds / kTextures, timing.readSeconds, timing.ok ? "" : "  (LOADING FAILED)");
}

} // namespace

int main()
{
    const auto window = openBenchWindow("bench_rar_textures", 64, 64);
    if (!window) {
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
    double nonSolidSeconds = 0;
    for (bool solid : {false, true}) {
        rararchive::PackOptions options;
        options.solid = solid;
        options.encoder.multimedia = true;
        rararchive::PackResult packed = rararchive::packArchive(files, options);
        std::ofstream("data.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.archive.data()),
                   static_cast<std::streamsize>(packed.archive.size()));
        std::string label = std::string(solid ? "from solid" : "from non-solid") + " data.dat (" +
                            std::to_string(packed.archive.size()) + " B)";
        Timing timing = loadAll(true);
        report(label.c_str(), timing);
        if (!solid) {
            nonSolidSeconds = timing.totalSeconds;
            continue;
        }
        double decode = fullDecodeSeconds();
        std::printf("%-40s total %8.3f s; solid load / full decode %.2fx, solid / non-solid load %.2fx\n",
                    "one full decode of the solid archive", decode, timing.totalSeconds / decode,
                    timing.totalSeconds / nonSolidSeconds);
    }

    fs::current_path(previous);
    fs::remove_all(dir);
    return 0;
}
