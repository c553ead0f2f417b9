// Decompression throughput on a 32 MB mixed archive (text, images, PCM), solid and not.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "libs/rararchive/ArchiveWriter.h"
#include "libs/rararchive/Extraction.h"
#include "rar_samples.h"

using namespace rararchive;
using namespace rarbench;

namespace {

std::vector<PackFile> mixedFiles()
{
    std::vector<PackFile> files;
    std::size_t total = 0;
    for (unsigned i = 0; total < (32u << 20); ++i) {
        Bytes data = i % 3 == 0 ? text(1 << 20, i) : i % 3 == 1 ? image(640, 480, i) : wav(44100 * 6, i);
        total += data.size();
        files.push_back({"data/file" + std::to_string(i), std::move(data)});
    }
    return files;
}

void measure(const std::vector<PackFile>& files, bool solid, const std::string& path)
{
    PackOptions options;
    options.solid = solid;
    options.encoder.multimedia = true;
    auto start = std::chrono::steady_clock::now();
    PackResult packed = packArchive(files, options);
    double packSeconds = secondsSince(start);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.archive.data()), static_cast<std::streamsize>(packed.archive.size()));

    std::size_t total = 0;
    for (const PackFile& file : files)
        total += file.data.size();
    start = std::chrono::steady_clock::now();
    std::size_t extracted = 0;
    if (solid) {
        // The last entry needs every one before it unpacked: one pass over the whole stream.
        extracted = extractEntry(path, files.back().name, nullptr).ok ? total : 0;
    } else {
        for (const PackFile& file : files)
            extracted += extractEntry(path, file.name, nullptr).size;
    }
    double seconds = secondsSince(start);
    std::printf("%-9s %zu files, %.1f MB -> %.1f MB (%.1f%%), packed in %.2f s; unpacked %.1f MB in %.3f s = %.1f MB/s%s\n",
                solid ? "solid" : "non-solid", files.size(), total / 1e6, packed.archive.size() / 1e6,
                100.0 * packed.archive.size() / total, packSeconds, total / 1e6, seconds, total / 1e6 / seconds,
                extracted == total ? "" : "  (EXTRACTION FAILED)");
}

} // namespace

int main()
{
    std::vector<PackFile> files = mixedFiles();
    std::string path = (std::filesystem::temp_directory_path() / "bench_rar_decompress.dat").string();
    measure(files, false, path);
    measure(files, true, path);
    std::filesystem::remove(path);
    return 0;
}
