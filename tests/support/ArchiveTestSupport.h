#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "libs/rararchive/ArchiveWriter.h"
#include "libs/rararchive/BitWriter.h"
#include "libs/rararchive/Extraction.h"

namespace archivetest {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory for one test, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
Bytes readFile(const std::string& path);
Bytes bytesOf(const std::string& text);

// Generated contents.
Bytes wordText(std::size_t size, unsigned seed = 1);
Bytes randomBytes(std::size_t size, unsigned seed = 2);
// Interleaved byte channels that each follow a smooth wave: what audio blocks are for.
Bytes smoothChannels(std::size_t frames, unsigned channels, unsigned seed = 3);
// 16-bit little-endian PCM, a few mixed tones with a little noise.
Bytes pcm16(std::size_t frames, unsigned channels, unsigned seed = 4);

// What the library wrote to its debug log since construction.
class LogCapture {
public:
    LogCapture();
    std::string text() const;

private:
    std::uintmax_t start_ = 0;
};

rararchive::PackResult pack(const std::vector<rararchive::PackFile>& files, rararchive::PackOptions options = {});

// Writes LZ and audio blocks where every symbol of a table has the same code length, so that each
// symbol is written as its own number: streams with exactly the tokens a test wants.
class FlatStream {
public:
    void lzTables();
    void audioTables(unsigned channels);
    // Announces new tables from inside a block: the switch symbol of the current mode first.
    void switchToLz();
    void switchToAudio(unsigned channels);

    void literal(std::uint8_t value);
    void match(std::uint32_t length, std::uint32_t distance);
    void delta(std::uint8_t value);

    Bytes finish() { return out_.finish(); }

private:
    void tables(std::uint32_t header, unsigned headerBits, std::size_t count);

    rararchive::BitWriter out_;
    bool audio_ = false;
};

// An archive with one compressed entry holding packed as its data.
Bytes archiveWithPacked(const std::string& name, std::span<const std::uint8_t> packed,
                        std::span<const std::uint8_t> expected);

} // namespace archivetest
