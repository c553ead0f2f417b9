/*
 * Converts between raw header bytes and the MainHeader and FileHeader structs, field by field at
 * fixed little-endian offsets, using the 16- and 32-bit readers and writers defined here for both
 * directions. Parse and serialize use the same offsets, so a header read and written back keeps
 * its fixed bytes, except the main header's last six bytes, which are written as zero and never
 * read. Callers must pass at least kMainHeaderSize or kFileHeaderFixedSize bytes; none of these
 * functions checks bounds, CRCs or names.
 */
#include "libs/rararchive/RarFormat.h"

namespace rararchive {

// Low byte first: the bytes {0x34, 0x12} give 0x1234.
std::uint16_t readLe16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t readLe32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void writeLe16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void writeLe32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

MainHeader parseMainHeader(const std::uint8_t* bytes)
{
    MainHeader header;
    header.headerCrc = readLe16(bytes);
    header.blockType = bytes[2];
    header.flags = readLe16(bytes + 3);
    header.headerSize = readLe16(bytes + 5);
    return header;
}

void serializeMainHeader(const MainHeader& header, std::uint8_t* bytes)
{
    writeLe16(bytes, header.headerCrc);
    bytes[2] = header.blockType;
    writeLe16(bytes + 3, header.flags);
    writeLe16(bytes + 5, header.headerSize);
    // Bytes 7 to 12 are zero-filled, for 13 bytes in all, the same as the kMainHeaderSize default
    // of headerSize.
    writeLe16(bytes + 7, 0);
    writeLe32(bytes + 9, 0);
}

// Only the 32 fixed bytes are decoded; name is left empty even when nameLength is not zero.
FileHeader parseFileHeader(const std::uint8_t* bytes)
{
    FileHeader header;
    header.headerCrc = readLe16(bytes);
    header.blockType = bytes[2];
    header.flags = readLe16(bytes + 3);
    header.headerSize = readLe16(bytes + 5);
    header.packedSize = readLe32(bytes + 7);
    header.unpackedSize = readLe32(bytes + 11);
    header.hostOs = bytes[15];
    header.dataCrc = readLe32(bytes + 16);
    header.fileTime = readLe32(bytes + 20);
    header.versionNeeded = bytes[24];
    header.method = bytes[25];
    header.nameLength = readLe16(bytes + 26);
    header.attributes = readLe32(bytes + 28);
    return header;
}

// Writes the 32 fixed bytes only: header.name is not written, and headerCrc is copied as given,
// not computed.
void serializeFileHeader(const FileHeader& header, std::uint8_t* bytes)
{
    writeLe16(bytes, header.headerCrc);
    bytes[2] = header.blockType;
    writeLe16(bytes + 3, header.flags);
    writeLe16(bytes + 5, header.headerSize);
    writeLe32(bytes + 7, header.packedSize);
    writeLe32(bytes + 11, header.unpackedSize);
    bytes[15] = header.hostOs;
    writeLe32(bytes + 16, header.dataCrc);
    writeLe32(bytes + 20, header.fileTime);
    bytes[24] = header.versionNeeded;
    bytes[25] = header.method;
    writeLe16(bytes + 26, header.nameLength);
    writeLe32(bytes + 28, header.attributes);
}

} // namespace rararchive
