// The archive decoder and packer on 32 MB of mixed data, beside zlib on the same content: packing
// time and size, then decoding time of the solid stream against inflate of one deflate stream.

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "libs/rararchive/ArchiveWriter.h"
#include "libs/rararchive/Extraction.h"
#include "rar_samples.h"

using namespace rararchive;
using namespace rarbench;

namespace {

constexpr int kRuns = 3; // decoding is timed as the best of these

// decodeSeconds starts high so the first run's std::min replaces it.
struct Figures {
    std::size_t packedSize = 0;
    double packSeconds = 0;
    double decodeSeconds = 1e9;
    bool ok = true;
};

// Packs all files into one solid archive and times the packing, writes it to path, then opens and
// extracts every file kRuns times. A run counts as correct when the extracted sizes add up to
// total; the contents are not compared.
Figures measureArchive(const std::vector<PackFile>& files, const std::string& path, std::size_t total)
{
    PackOptions options;
    options.solid = true;
    Figures figures;
    Stopwatch start;
    PackResult packed = packArchive(files, options);
    figures.packSeconds = start.seconds();
    figures.packedSize = packed.archive.size();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before any session opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.archive.data()), static_cast<std::streamsize>(packed.archive.size()));
    for (int run = 0; run < kRuns; ++run) {
        std::vector<std::string> names;
        for (const PackFile& file : files)
            names.push_back(file.name);
        // The timer restarts after the name list is built, so decode time covers opening the
        // session and taking every file.
        start = Stopwatch();
        ArchiveSession session(path, names);
        std::size_t extracted = 0;
        for (const std::string& name : names)
            extracted += session.take(name).size;
        figures.decodeSeconds = std::min(figures.decodeSeconds, start.seconds());
        figures.ok = figures.ok && extracted == total;
    }
    return figures;
}

// Compresses the concatenated bytes as one zlib stream into a buffer sized by compressBound, which
// compress2 shrinks to the real size, then inflates it kRuns times into a buffer of the original
// size and checks the bytes match.
Figures measureZlib(const Bytes& all)
{
    Figures figures;
    uLongf packedSize = compressBound(static_cast<uLong>(all.size()));
    Bytes packed(packedSize);
    Stopwatch start;
    figures.ok = compress2(packed.data(), &packedSize, all.data(), static_cast<uLong>(all.size()),
                           Z_DEFAULT_COMPRESSION) == Z_OK;
    figures.packSeconds = start.seconds();
    figures.packedSize = packedSize;
    Bytes unpacked(all.size());
    for (int run = 0; run < kRuns; ++run) {
        uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
        start = Stopwatch();
        int result = uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
        figures.decodeSeconds = std::min(figures.decodeSeconds, start.seconds());
        figures.ok = figures.ok && result == Z_OK && unpacked == all;
    }
    return figures;
}

// Prints the percentage of the original size and throughput as total / 1e6 / seconds; 33.5 MB
// decoded in 0.5 s of CPU prints 67.0 MB/s.
void report(const char* label, const Figures& figures, std::size_t total)
{
    // The size to the byte too: a packer change must not grow it at all.
    std::printf("%-18s packed to %6.2f MB (%9zu bytes, %5.1f%%) in %6.2f s CPU (%5.1f MB/s); decoded in %6.3f s CPU "
                "(%6.1f MB/s)%s\n",
                label, figures.packedSize / 1e6, figures.packedSize, 100.0 * figures.packedSize / total, figures.packSeconds,
                total / 1e6 / figures.packSeconds, figures.decodeSeconds, total / 1e6 / figures.decodeSeconds,
                figures.ok ? "" : "  (FAILED)");
}

} // namespace

int main()
{
    std::vector<PackFile> files;
    Bytes all;
    // The bytes are appended in file order, so zlib works on exactly the content the archive
    // packs, joined end to end.
    for (SampleFile& sample : mixedData()) {
        all.insert(all.end(), sample.data.begin(), sample.data.end());
        files.push_back({sample.name, std::move(sample.data)});
    }
    std::printf("%zu files, %.2f MB of text, pictures, code, PCM and noise\n", files.size(), all.size() / 1e6);
    std::string path = (std::filesystem::temp_directory_path() / "bench_rar_decompress.dat").string();
    Figures archive = measureArchive(files, path, all.size());
    Figures zlib = measureZlib(all);
    report("demopack (solid)", archive, all.size());
    report("zlib (level 6)", zlib, all.size());
    // Above 1 means the archive decodes slower than inflate; both times are best-of-kRuns CPU
    // seconds.
    std::printf("decode time against inflate: %.2fx\n", archive.decodeSeconds / zlib.decodeSeconds);
    std::filesystem::remove(path);
    return 0;
}
