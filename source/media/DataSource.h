#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Data files come from the C heap on both sides: the archive reader hands out malloc'ed
// memory, so the directory reader does the same and one deleter serves both.
namespace rararchive {
class ArchiveSession;
}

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

// True when data.dat in the working directory is a regular file that can be opened for reading
// (a FIFO or device of that name would block the archive reader).
bool archiveAvailable();

// True when the folder holds a regular file for the data name.
bool looseFileExists(const std::string& path);

// The whole data file at path (relative to the working directory or the archive's root,
// used verbatim as the entry name). On failure: nullopt, with the reason in *reason.
std::optional<DataFile> readDataFile(const std::string& path, bool useArchive, std::string* reason = nullptr);

// The data files of one load. With the archive in use it is read forward once for the whole
// list of files the load will ask for, so a solid archive is not unpacked again for each file;
// a file asked for out of that order still comes, at the cost of a restart.
//
// Loose files first (a --watch session): a file in the folder wins over data.dat's entry of
// the same name, and data.dat is looked for anew, so adding or removing it is a change like any
// other; `useArchive` is then not consulted.
class DataSource {
public:
    DataSource(bool useArchive, const std::vector<std::string>& plannedPaths, bool looseFirst = false);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    // As readDataFile.
    std::optional<DataFile> read(const std::string& path, std::string* reason = nullptr);

private:
    bool useArchive;
    bool looseFirst;
    std::unique_ptr<rararchive::ArchiveSession> session;
};
