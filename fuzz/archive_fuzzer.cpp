// The archive reader on any bytes: the entry the player asks for first, then one behind a
// password so that the encrypted path runs too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libs/rararchive/rararchive.h"

namespace {

// The reader opens archives by path, so each input goes through one file reused for the run.
const std::string& archivePath()
{
    static const std::string path = "/tmp/archive_fuzzer." + std::to_string(::getpid()) + ".dat";
    return path;
}

void extract(const char* entry, const char* password)
{
    unsigned char* data = nullptr;
    unsigned long size = 0;
    if (extractFromArchive(&data, &size, entry, archivePath().c_str(), password) == 1) {
        std::free(data);
    }
}

} // namespace

// The reader's debug log appends every message to TMPDIR; pointed at no folder it stays off
// instead of growing by every run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TMPDIR", "/nonexistent/archive_fuzzer", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(archivePath().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    extract("script.txt", nullptr);
    extract("data/a.txt", "secret");
    return 0;
}
