#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "libs/rararchive/Rar20Encoder.h"
#include "libs/rararchive/RarFormat.h"

namespace rararchive {

// Lays out a RAR 2.x archive in memory: marker, main header, then blocks in the order added.
class ArchiveBuilder {
public:
    explicit ArchiveBuilder(bool solid);

    // Fills in the header's sizes and CRC; returns the offset where the block starts.
    std::size_t addFile(FileHeader header, std::span<const std::uint8_t> packed);
    std::size_t addRaw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

struct PackFile {
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint32_t dosTime = 0;
    std::uint32_t attributes = 0;
};

struct PackOptions {
    bool solid = false;
    bool store = false;
    EncoderOptions encoder;
    // Told the bytes packed so far and the bytes to pack in all, now and then.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct PackResult {
    bool ok = false;
    std::string error;
    std::vector<std::uint8_t> archive;
    EncoderStats stats;
};

// Names longer than this do not fit the reader's name buffer in other RAR 2.x readers.
constexpr std::size_t kLongestName = 259;

// A whole archive of the given files. Empty files are stored; without --store, compressed data
// that comes out no smaller than the file is stored as well, except inside a solid stream.
PackResult packArchive(std::span<const PackFile> files, const PackOptions& options);

} // namespace rararchive
