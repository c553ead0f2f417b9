#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "libs/rararchive/BitInput.h"
#include "libs/rararchive/RarFormat.h"

namespace rararchive {

class DebugLog;

// Walks the block chain of a RAR 2.x archive: marker, main header, then file headers and whatever
// lies between them. Every failure is logged.
class ArchiveReader {
public:
    enum class Walk { Found, End, Broken };

    explicit ArchiveReader(DebugLog& log) : log_(log) {}

    bool open(const std::string& path);
    // Checks the marker and reads the main header; on success the next read is the first block.
    bool readStart();
    bool solid() const { return (mainHeader_.flags & kSolidArchiveFlag) != 0; }

    // Finds the next file header or sub-block, whichever comes first, and reads it into header
    // (with the name for a file header).
    Walk nextEntryBlock(FileHeader& header);
    // Where the block found last starts in the file.
    std::int64_t blockOffset() const { return blockStart_; }
    bool seekToData();
    bool seekToNextBlock();

    // Reads the packed data of the block found last; seekToData first.
    class DataSource : public PackedSource {
    public:
        DataSource(std::FILE* file, std::uint32_t size) : file_(file), left_(size) {}
        std::size_t read(std::uint8_t* buffer, std::size_t count) override;

    private:
        std::FILE* file_;
        std::uint32_t left_;
    };
    DataSource dataSource(const FileHeader& header) { return DataSource(file_.get(), header.dataSize()); }
    // How much of the block found last's packed data the file really holds.
    std::uint32_t dataPresent(const FileHeader& header) const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool checkMarker(std::string& problem);
    std::string cutShort(std::size_t got) const;
    std::string foreignMarker(const std::uint8_t* marker) const;
    bool readFileName(FileHeader& header, const std::uint8_t* fixedPart);
    bool seek(std::int64_t position);
    void truncated(std::int64_t position);

    DebugLog& log_;
    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    MainHeader mainHeader_;
    std::int64_t fileSize_ = -1;
    std::int64_t blockStart_ = 0;
    std::int64_t dataStart_ = 0;
    std::int64_t nextBlock_ = 0;
};

} // namespace rararchive
