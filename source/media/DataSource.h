#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// Data files come from the C heap on both sides: the archive reader hands out malloc'ed
// memory, so the directory reader does the same and one deleter serves both.
struct CHeapDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

struct DataFile {
    std::unique_ptr<unsigned char, CHeapDeleter> bytes;
    std::size_t size = 0;

    const unsigned char* data() const { return bytes.get(); }
};

// The archive packed beside the script; when it opens, every data file comes from it.
inline constexpr const char* ArchiveFileName = "data.dat";

// True when data.dat in the working directory can be opened for reading.
bool archiveAvailable();

// The whole data file at path (relative to the working directory or the archive's root,
// used verbatim as the entry name). On failure: nullopt, with the reason in *reason.
std::optional<DataFile> readDataFile(const std::string& path, bool useArchive, std::string* reason = nullptr);
