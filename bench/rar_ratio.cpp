// demopack's compression ratio on text, images and 16-bit PCM, with and without --multimedia.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "libs/rararchive/ArchiveWriter.h"
#include "rar_samples.h"

using namespace rararchive;
using namespace rarbench;

namespace {

std::size_t packedSize(const Bytes& data, bool multimedia)
{
    PackOptions options;
    options.encoder.multimedia = multimedia;
    PackResult result = packArchive(std::vector<PackFile>{{"sample", data}}, options);
    // Subtracts kMarkerSize, kMainHeaderSize, kFileHeaderFixedSize and 6 from the archive size; a
    // failed pack reports 0, which prints as 0.0%.
    return result.ok ? result.archive.size() - (kMarkerSize + kMainHeaderSize + kFileHeaderFixedSize + 6) : 0;
}

void report(const char* label, const Bytes& data)
{
    std::size_t plain = packedSize(data, false);
    std::size_t multimedia = packedSize(data, true);
    std::printf("%-34s %10zu bytes   LZ %10zu (%5.1f%%)   --multimedia %10zu (%5.1f%%)\n", label, data.size(), plain,
                100.0 * plain / data.size(), multimedia, 100.0 * multimedia / data.size());
}

} // namespace

int main(int argc, char** argv)
{
    // 4 << 20 is 4,194,304 bytes of generated words.
    report("text (word salad, 4 MB)", text(4 << 20, 1));
    Bytes images;
    for (unsigned i = 0; i < 8; ++i) {
        Bytes one = image(512, 512, i);
        images.insert(images.end(), one.begin(), one.end());
    }
    // Eight pictures of 18 + 512 × 512 × 3 = 786,450 bytes each, 6,291,600 bytes in one buffer.
    report("images (8 TGA 512x512x24)", images);
    // 30 s at 44100 frames of 4 bytes: 5,292,000 data bytes plus the 44-byte header.
    report("16-bit stereo PCM (WAV, 30 s)", wav(44100 * 30, 3));
    // The WAV the original packer was measured on, when the shared fixtures are given.
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        Bytes real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be read or is empty is skipped without a message.
        if (!real.empty())
            report(std::filesystem::path(argv[1]).filename().c_str(), real);
    }
    return 0;
}
