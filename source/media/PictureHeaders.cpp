/*
 * Reads just enough of a picture's header to tell its format and size. For BMP and TGA, it also
 * checks that the declared pixel data fits in the file before DevIL decodes it. sniffPictureFormat
 * decides by leading bytes and falls back to plausibility checks on the TGA header fields.
 * readPictureSize and the decoder then dispatch on that answer. Reasons come back as strings,
 * where an empty string means no problem, and they are built with checkPictureSize and tooFewBytes
 * so that messages read alike across formats.
 */
#include "media/PictureHeaders.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Least significant byte first, assembled from the highest index down: bytes 0x34, 0x12 with a
// count of 2 give 0x1234.
std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> signature)
{
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

constexpr std::size_t tgaHeaderSize = 18;

bool plausibleTga(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < tgaHeaderSize) {
        return false;
    }
    const std::uint8_t colourMapType = bytes[1];
    const std::uint8_t imageType = bytes[2];
    const std::uint8_t depth = bytes[16];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                           imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // Colour map type 0 or 1, one of the listed image types and one of the listed depths; anything
    // else is Unknown.
    return colourMapType <= 1 && knownType && knownDepth;
}

// A table of more colours than the depth can index, or one that runs into the pixel data.
std::string checkBmpColourTable(std::uint32_t colours, int depth, std::uint64_t tableStart, std::uint32_t dataOffset)
{
    // A depth of 8 or less indexes at most 2^depth colours, so 300 colours at depth 8 fails.
    // Deeper pictures skip this test.
    if (depth <= 8 && colours > (1u << depth)) {
        return "damaged: " + std::to_string(colours) + " colours for " + std::to_string(depth) + " bits per pixel";
    }
    // In 64 bits, with 4 bytes an entry: 256 entries starting at 54 need a dataOffset of at least
    // 1078.
    if (tableStart + std::uint64_t{colours} * 4 > dataOffset) {
        return "damaged: a colour table of " + std::to_string(colours) + " entries runs into the pixel data";
    }
    return "";
}

// DevIL does not tell whether the packets covered the picture; what they miss would show the
// heap's leftovers. Each packet is a header byte (top bit: one pixel repeated, else pixels as
// they are) for 1 to 128 pixels.
std::string checkRunLengthData(std::span<const std::uint8_t> data, std::uint64_t pixels, std::uint64_t pixelBytes)
{
    std::uint64_t covered = 0;
    std::uint64_t at = 0;
    while (covered < pixels) {
        if (at >= data.size()) {
            return "truncated";
        }
        const std::uint8_t packet = data[at];
        const std::uint64_t count = (packet & 0x7Fu) + 1u;
        // For 3-byte pixels, header 0x83 is a run of 4 taking 4 bytes, while 0x03 is 4 literal
        // pixels taking 13.
        at += 1 + ((packet & 0x80u) != 0 ? pixelBytes : count * pixelBytes);
        covered += count;
        if (covered > pixels) {
            return "damaged: run-length data runs past the picture by " + std::to_string(covered - pixels) + " pixels";
        }
    }
    // The last packet can claim bytes past the span even when its pixel count fits.
    return at > data.size() ? "truncated" : "";
}

std::uint32_t bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 8 | bytes[at + 1];
}

// Frame headers are the markers C0..CF but for C4 (Huffman tables), C8 and CC (arithmetic
// coding); each holds precision, height and width.
std::optional<PictureHeader> jpegSize(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 2;
    // Walks the segments after the start-of-image marker while 9 bytes remain for a frame header,
    // and stops at any byte that is not 0xFF.
    while (at + 9 <= bytes.size() && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Height sits 5 bytes after the marker and width 7; width goes first, as in pngSize.
            return PictureHeader{bigEndian16(bytes, at + 7), bigEndian16(bytes, at + 5), false};
        }
        // A segment's length counts its own two bytes but not the marker.
        at += 2 + bigEndian16(bytes, at + 2);
    }
    return std::nullopt;
}

std::optional<PictureHeader> pngSize(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 24) {
        return std::nullopt;
    }
    const auto big32 = [&](std::size_t at) { return bigEndian16(bytes, at) << 16 | bigEndian16(bytes, at + 2); };
    return PictureHeader{big32(16), big32(20), false};
}

bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

} // namespace

PictureFormat sniffPictureFormat(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return PictureFormat::Png;
    }
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        return PictureFormat::Jpeg;
    }
    if (startsWith(bytes, {'B', 'M'})) {
        return PictureFormat::Bmp;
    }
    return plausibleTga(bytes) ? PictureFormat::Tga : PictureFormat::Unknown;
}

std::optional<PictureHeader> readPictureSize(std::span<const std::uint8_t> bytes)
{
    PictureHeader header;
    std::string ignored;
    switch (sniffPictureFormat(bytes)) {
    case PictureFormat::Png:
        return pngSize(bytes);
    case PictureFormat::Jpeg:
        return jpegSize(bytes);
    case PictureFormat::Bmp:
        // No side limit here, only the structure and length checks; the reason is dropped.
        return readBmpHeader(bytes, std::numeric_limits<int>::max(), header, ignored) ? std::optional(header) : std::nullopt;
    case PictureFormat::Tga:
        return readTgaHeader(bytes, std::numeric_limits<int>::max(), header, ignored) ? std::optional(header) : std::nullopt;
    case PictureFormat::Unknown:
        break;
    }
    return std::nullopt;
}

std::string checkPictureSize(std::int64_t width, std::int64_t height, int maxSide)
{
    // Width is checked first, so a picture of 0 × 0 reports "width 0 is not a picture size".
    for (const auto& [name, side] : {std::pair{"width", width}, std::pair{"height", height}}) {
        if (side <= 0) {
            return std::string(name) + " " + std::to_string(side) + " is not a picture size";
        }
        if (side > maxSide) {
            return std::string(name) + " " + std::to_string(side) + " is larger than " + std::to_string(maxSide);
        }
    }
    return "";
}

std::string tooFewBytes(const char* fault, std::uint64_t bytes, const char* what, std::int64_t width,
                        std::int64_t height)
{
    std::string reason = fault;
    reason.append(": its ").append(std::to_string(bytes)).append(" ").append(what).append(" cannot hold a ");
    // For example, ("truncated", 100, "bytes", 64, 64) gives "truncated: its 100 bytes cannot hold
    // a 64 x 64 picture".
    return reason.append(std::to_string(width)).append(" x ").append(std::to_string(height)).append(" picture");
}

bool readBmpHeader(std::span<const std::uint8_t> bytes, int maxSide, PictureHeader& header, std::string& error)
{
    constexpr std::size_t fileHeaderSize = 14;
    constexpr std::size_t coreHeaderSize = 12;
    constexpr std::size_t infoHeaderSize = 40;
    // 26 bytes cover the file header and the smallest info header before any field is read.
    if (bytes.size() < fileHeaderSize + coreHeaderSize) {
        return fail(error, "truncated");
    }
    const std::uint32_t dataOffset = littleEndian(bytes, 10, 4);
    const std::uint32_t headerSize = littleEndian(bytes, 14, 4);
    int depth = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    // A 12-byte header holds unsigned 16-bit sides. Headers of 40 to 124 bytes hold signed 32-bit
    // sides plus compression and colour count.
    if (headerSize == coreHeaderSize) {
        header.width = littleEndian(bytes, 18, 2);
        header.height = littleEndian(bytes, 20, 2);
        depth = static_cast<int>(littleEndian(bytes, 24, 2));
    } else if (headerSize >= infoHeaderSize && headerSize <= 124) {
        // The whole longer header must be present, since fields up to offset 50 lie inside it.
        if (bytes.size() < fileHeaderSize + headerSize) {
            return fail(error, "truncated");
        }
        header.width = static_cast<std::int32_t>(littleEndian(bytes, 18, 4));
        header.height = static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
        depth = static_cast<int>(littleEndian(bytes, 28, 2));
        compression = littleEndian(bytes, 30, 4);
        colours = littleEndian(bytes, 46, 4);
    } else {
        return fail(error, "BMP header of " + std::to_string(headerSize) + " bytes is not a picture format we read");
    }
    // A negative height stores the rows top first.
    header.topRowFirst = header.height < 0;
    // For example, -200 becomes 200, with topRowFirst set.
    header.height = std::llabs(header.height);
    constexpr std::uint32_t uncompressed = 0;
    constexpr std::uint32_t bitFields = 3;
    if (compression != uncompressed && compression != bitFields) {
        return fail(error, "compressed BMP is not a picture format we read");
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return fail(error, "BMP of " + std::to_string(depth) + " bits per pixel is not a picture format we read");
    }
    // Pixel data must start at or after the end of both headers.
    if (dataOffset < fileHeaderSize + headerSize) {
        return fail(error, "damaged: pixel data at offset " + std::to_string(dataOffset) + " overlaps the header");
    }
    // DevIL allocates whatever colour table the header claims.
    const std::string colourTableError = checkBmpColourTable(colours, depth, fileHeaderSize + headerSize, dataOffset);
    if (!colourTableError.empty()) {
        return fail(error, colourTableError);
    }
    error = checkPictureSize(header.width, header.height, maxSide);
    if (!error.empty()) {
        return false;
    }
    // Rows are padded to multiples of 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32
    // bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(depth) + 31) / 32 * 4;
    // In 64 bits, so that the product cannot overflow; all rows must end within the file.
    if (dataOffset + rowBytes * static_cast<std::uint64_t>(header.height) > bytes.size()) {
        return fail(error, tooFewBytes("truncated", bytes.size(), "bytes", header.width, header.height));
    }
    return true;
}

bool readTgaHeader(std::span<const std::uint8_t> bytes, int maxSide, PictureHeader& header, std::string& error)
{
    if (bytes.size() < tgaHeaderSize) {
        return fail(error, "truncated");
    }
    const std::uint32_t idLength = bytes[0];
    const std::uint8_t imageType = bytes[2];
    // The map length counts only with colour map type 1. Entry bits round up to bytes, so 24 bits
    // become 3.
    const std::uint32_t mapLength = bytes[1] == 1 ? littleEndian(bytes, 5, 2) : 0;
    const std::uint32_t mapEntryBytes = (bytes[7] + 7u) / 8;
    // DevIL leaks on such a file, and no writer makes one.
    const bool colourMapped = imageType == 1 || imageType == 9;
    if (colourMapped && mapLength == 0) {
        return fail(error, "damaged: colour-mapped picture without a colour map");
    }
    header.width = littleEndian(bytes, 12, 2);
    header.height = littleEndian(bytes, 14, 2);
    // Bit 5 of the descriptor byte marks top-first rows.
    header.topRowFirst = (bytes[17] & 0x20) != 0;
    error = checkPictureSize(header.width, header.height, maxSide);
    if (!error.empty()) {
        return false;
    }
    const std::uint64_t pixelBytes = (bytes[16] + 7u) / 8;
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    const std::uint64_t dataStart = tgaHeaderSize + idLength + std::uint64_t{mapLength} * mapEntryBytes;
    // Run-length data is at least one packet of a header byte and a pixel per 128 pixels.
    const bool runLength = imageType >= 9;
    // 1000 pixels of 3 bytes need at least (1127 / 128) × 4 = 32 bytes when run-length coded, or
    // 3000 bytes raw.
    const std::uint64_t leastData = runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (dataStart + leastData > bytes.size()) {
        return fail(error, tooFewBytes("truncated", bytes.size(), runLength ? "bytes, even run-length coded," : "bytes",
                                       header.width, header.height));
    }
    if (runLength) {
        // The least-size bound does not prove that the packets cover the picture, so they are
        // walked one by one.
        error = checkRunLengthData(bytes.subspan(static_cast<std::size_t>(dataStart)), pixels, pixelBytes);
    }
    // Without run-length data, error is still empty from checkPictureSize, so this returns true.
    return error.empty();
}
