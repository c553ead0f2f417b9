/*
 * Describes the on-disk layout of the archive's block headers: fixed sizes, signature byte
 * sequences, block type bytes, flag bits, method and version bytes, and the MainHeader and
 * FileHeader structs that RarFormat.cpp fills from raw bytes and writes back. The struct defaults
 * describe a stored entry from a Unix host with data following, so a FileHeader whose fields are
 * left unset serializes as that.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rararchive {

constexpr std::size_t kMarkerSize = 7;
constexpr std::size_t kMainHeaderSize = 13;
constexpr std::size_t kFileHeaderFixedSize = 32;
constexpr std::size_t kBlockHeaderMinSize = 7;

constexpr std::array<std::uint8_t, kMarkerSize> kRarMarker{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::array<std::uint8_t, kMarkerSize> kFerrinMarker{'F', 'e', 'r', 'r', 'i', 'n', '!'};
constexpr std::array<std::uint8_t, 4> kOldFormatMarker{'R', 'E', '~', '^'};

constexpr std::uint8_t kMainHeaderType = 0x73;
constexpr std::uint8_t kFileHeaderType = 0x74;
constexpr std::uint8_t kSubBlockType = 0x77;

// kVolumeFlag and kSplitBeforeFlag share the value 0x01, so which one a set bit means depends on
// the header whose flags field it came from.
constexpr std::uint16_t kVolumeFlag = 0x01;
constexpr std::uint16_t kSolidArchiveFlag = 0x08;

constexpr std::uint16_t kSplitBeforeFlag = 0x01;
constexpr std::uint16_t kSplitAfterFlag = 0x02;

constexpr std::uint16_t kEncryptedFlag = 0x04;
constexpr std::uint16_t kSolidEntryFlag = 0x10;
constexpr std::uint16_t kDictionary1MiBFlag = 0x80;
constexpr std::uint16_t kDataFollowsFlag = 0x8000;

constexpr std::uint8_t kStoredMethod = 0x30;
constexpr std::uint8_t kNormalMethod = 0x33;
constexpr std::uint8_t kOldestVersion = 13;
constexpr std::uint8_t kNewestVersion = 20;
constexpr std::uint8_t kUnixHost = 3;

struct MainHeader {
    std::uint16_t headerCrc = 0;
    std::uint8_t blockType = kMainHeaderType;
    std::uint16_t flags = 0;
    // Matches the 13 bytes that serializeMainHeader writes.
    std::uint16_t headerSize = kMainHeaderSize;
};

// A block header read as a file header; for other block types only the first fields mean anything.
struct FileHeader {
    std::uint16_t headerCrc = 0;
    std::uint8_t blockType = kFileHeaderType;
    // Set by default, so hasData is true and dataSize returns packedSize until the flag is
    // cleared.
    std::uint16_t flags = kDataFollowsFlag;
    std::uint16_t headerSize = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint8_t hostOs = kUnixHost;
    std::uint32_t dataCrc = 0;
    std::uint32_t fileTime = 0;
    std::uint8_t versionNeeded = kNewestVersion;
    std::uint8_t method = kStoredMethod;
    std::uint16_t nameLength = 0;
    std::uint32_t attributes = 0;
    // Neither parseFileHeader nor serializeFileHeader touches this field.
    std::string name;

    // With kDataFollowsFlag clear, dataSize is 0 whatever packedSize holds: flags 0x0000 with
    // packedSize 500 gives 0.
    bool hasData() const { return (flags & kDataFollowsFlag) != 0; }
    // Bytes of packed data that belong to the block.
    std::uint32_t dataSize() const { return hasData() ? packedSize : 0; }
};

MainHeader parseMainHeader(const std::uint8_t* bytes);
void serializeMainHeader(const MainHeader& header, std::uint8_t* bytes);

FileHeader parseFileHeader(const std::uint8_t* bytes);
void serializeFileHeader(const FileHeader& header, std::uint8_t* bytes);

std::uint16_t readLe16(const std::uint8_t* bytes);
std::uint32_t readLe32(const std::uint8_t* bytes);
void writeLe16(std::uint8_t* bytes, std::uint16_t value);
void writeLe32(std::uint8_t* bytes, std::uint32_t value);

} // namespace rararchive
