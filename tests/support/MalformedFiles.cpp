/*
 * Builds broken image, model and archive files for loader tests, each paired with text its error
 * message is expected to contain. Small writers (putLittle, putBig, chunk, bgrRows) assemble files
 * from scratch, or a picture is written to disk and read back, and helpers such as truncated,
 * withByte and withLittle then copy it with one field changed. malformedPictures, malformedModels
 * and malformedArchives return whole tables, malformedFile picks one entry by name, and PrintTo
 * lets googletest show an entry as name, size and reason.
 */
#include "support/MalformedFiles.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>

#include "libs/rararchive/ArchiveWriter.h"
#include "support/TempDirectory.h"

namespace {

// Writes the low `count` bytes of value, lowest first: 0x1234 with count 2 appends 0x34 then 0x12.
void putLittle(Bytes& out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Always four bytes, highest first, the order of PNG lengths and CRCs.
void putBig(Bytes& out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Overwrites in place; at() throws std::out_of_range when the field would run past the end instead
// of growing the buffer.
void setLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// first is taken by value, so the caller's bytes are untouched.
Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// resize cuts here; every caller passes a size smaller than the file.
Bytes truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The rows as stored: BGR, each padded to `alignment` bytes.
Bytes bgrRows(int width, int height, bool topRowFirst, std::size_t alignment, const PixelSource& pixels)
{
    Bytes out;
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the last picture row first, so output row 0 reads y = height - 1.
        const int y = topRowFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const Rgba colour = pixels(x, y);
            // Channels are written blue, green, red; alpha is dropped.
            out.insert(out.end(), {colour[2], colour[1], colour[0]});
        }
        // Pads by total size, which works because every earlier row already ended on a multiple:
        // width 5 gives 15 bytes, padded to 16 when alignment is 4 and left at 15 when it is 1.
        while (out.size() % alignment != 0) {
            out.push_back(0);
        }
    }
    return out;
}

Rgba grey(int x, int y)
{
    // x * 16 wraps in eight bits, so on the 32-wide JPEG x = 16 gives red 0 again.
    return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 99, 255};
}

// Runs of four equal pixels along each row.
Rgba bands(int x, int y)
{
    // x / 4 is equal for x = 0..3, so a 16-wide row is four runs of four pixels with red 0, 60,
    // 120 and 180.
    return {static_cast<std::uint8_t>(x / 4 * 60), static_cast<std::uint8_t>(y * 16), 7, 255};
}

Bytes pngFile()
{
    // Written by writeImage into a temporary folder and read back into memory while that folder
    // still exists.
    TempDirectory folder;
    writeImage(folder / "p.png", 16, 16, 3, grey);
    return readFileBytes(folder / "p.png");
}

Bytes jpegFile()
{
    TempDirectory folder;
    writeImage(folder / "p.jpg", 32, 32, 3, grey);
    return readFileBytes(folder / "p.jpg");
}

// A text chunk right after the header chunk, claiming `length` bytes of which it holds 4.
Bytes withPngTextClaim(Bytes png, std::uint32_t length)
{
    // The signature is 8 bytes and the header chunk 25 (length 4, type 4, data 13, CRC 4), so the
    // text chunk lands at offset 33.
    constexpr std::ptrdiff_t afterHeader = 8 + 25;
    Bytes text;
    putBig(text, length);
    // Type, then 4 data bytes; no CRC is written for this chunk.
    text.insert(text.end(), {'t', 'E', 'X', 't', 'k', 0, 'v', '!'});
    png.insert(png.begin() + afterHeader, text.begin(), text.end());
    return png;
}

// Both take a copy, so one base file feeds several broken ones.
Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

Bytes withLittle(Bytes bytes, std::size_t at, std::uint32_t value, int count)
{
    setLittle(bytes, at, value, count);
    return bytes;
}

// The head is a 2-byte id and a 4-byte length that counts the head itself: chunk(id, {little(0,
// 2)}) is 8 bytes, with length 8.
Bytes chunk(std::uint16_t id, std::initializer_list<Bytes> parts)
{
    Bytes out;
    putLittle(out, id, 2);
    std::size_t size = 6;
    for (const Bytes& part : parts) {
        size += part.size();
    }
    putLittle(out, static_cast<std::uint32_t>(size), 4);
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes little(std::uint32_t value, int count)
{
    Bytes out;
    putLittle(out, value, count);
    return out;
}

// ended = false leaves the name without its terminating zero.
Bytes text(const std::string& name, bool ended = true)
{
    Bytes out(name.begin(), name.end());
    if (ended) {
        out.push_back(0);
    }
    return out;
}

// 18 bytes: the frame, 2 bytes of flags at 0, then 12 zero bytes.
Bytes positionKey(std::uint32_t frame)
{
    Bytes key = little(frame, 4);
    putLittle(key, 0, 2);
    key.resize(key.size() + 12, 0);
    return key;
}

Bytes withChunkLength(Bytes bytes, std::size_t chunkAt, std::uint32_t length)
{
    // The length field sits right after the 2-byte id.
    setLittle(bytes, chunkAt + 2, length, 4);
    return bytes;
}

// Returns the first offset where the id's two bytes appear, low byte first, checking every
// position rather than only chunk heads; throws when there is none.
std::size_t find(const Bytes& bytes, std::uint16_t id)
{
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == (id & 0xFF) && bytes[at + 1] == id >> 8) {
            return at;
        }
    }
    throw std::logic_error("no chunk " + std::to_string(id));
}

} // namespace

// chunk() works out each length from its parts, so any part ModelParts changes keeps every
// enclosing length consistent.
Bytes rawModel(const ModelParts& parts)
{
    Bytes points;
    // Three points, (0,0,0), (1,0,0) and (0,1,0), each float's bits written as a little-endian
    // word.
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) {
        std::uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        putLittle(points, word, 4);
    }
    // One face: corners 0, 1 and parts.thirdCorner, then 2 bytes of flags.
    Bytes face = little(0, 2);
    putLittle(face, 1, 2);
    putLittle(face, parts.thirdCorner, 2);
    putLittle(face, 0, 2);
    const Bytes camera(32, 0);
    // The count comes from parts.pointCount but the data is always the three points, so 4000
    // claims far more than the chunk holds and 0 claims none.
    const Bytes pointArray = parts.withPoints ? chunk(0x4110, {little(parts.pointCount, 2), points}) : Bytes();
    const Bytes mesh = chunk(0x4000, {text("box"), chunk(0x4100, {pointArray, chunk(0x4120, {little(1, 2), face})})});
    const Bytes eye = chunk(0x4000, {text("eye"), chunk(0x4700, {camera})});
    // The track: 2 bytes of flags padded to 10 bytes, then a key count of 2 in 4 bytes, matching
    // the two keys that follow.
    Bytes track = little(0, 2);
    track.resize(10, 0);
    putLittle(track, 2, 4);
    const Bytes keys = positionKey(0) + positionKey(parts.secondKeyFrame);
    // Without the header chunk the node has no name or parent; with an unended name the chunk
    // holds only the name, with no parent field after it.
    const Bytes header = !parts.withNodeHeader ? Bytes()
                         : parts.nameEnded ? chunk(0xB010, {text("box"), little(0, 4), little(parts.nodeParent, 2)})
                                           : chunk(0xB010, {text("box", false)});
    // An optional chunk of id 0, placed before the node's other children.
    const Bytes zeroChunk = parts.zeroChunkFirstInNode ? chunk(0x0000, {little(0, 2)}) : Bytes();
    const Bytes node = chunk(0xB002, {zeroChunk, chunk(0xB030, {little(0, 2)}), header, chunk(0xB020, {track, keys})});
    // The outer chunk holds one chunk with the mesh and eye objects and one with the node.
    return chunk(0x4D4D, {chunk(0x3D3D, {mesh, eye}), chunk(0xB000, {node})});
}

Bytes readFileBytes(const std::filesystem::path& file)
{
    const std::string text = readFileText(file);
    return Bytes(text.begin(), text.end());
}

void writeFileBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    // Parent folders are made first, so a path deep inside a fresh temp folder can be written.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a short write both throw.
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

Bytes rawTga(int width, int height, bool topRowFirst, const PixelSource& pixels)
{
    // Type 2 is uncompressed true colour; with no id field and no colour map, the other 11 bytes
    // before the size stay zero.
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLittle(out, static_cast<std::uint32_t>(width), 2);
    putLittle(out, static_cast<std::uint32_t>(height), 2);
    // 24 bits per pixel; descriptor bit 0x20 marks a top-left origin.
    out.push_back(24);
    out.push_back(topRowFirst ? 0x20 : 0x00);
    // TGA rows are not padded, so the alignment is 1.
    const Bytes rows = bgrRows(width, height, topRowFirst, 1, pixels);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

Bytes runLengthTga(int width, int height, const PixelSource& pixels)
{
    // Starts from the bottom-up raw file; type 10 is run-length true colour, and the 18-byte
    // header is kept.
    Bytes out = rawTga(width, height, false, pixels);
    out[2] = 10;
    // A copy of the pixel bytes, taken before out is cut back to its header.
    const Bytes rows(out.begin() + 18, out.end());
    out.resize(18);
    // Packets of up to 128 equal pixels, or of up to 128 pixels taken as they are.
    std::size_t at = 0;
    while (at < rows.size()) {
        std::size_t same = 1;
        // Counts the pixels from `at` equal to the one at `at`, up to 128 and not past the data;
        // runs may cross row ends, since nothing here stops at the width.
        while (same < 128 && at + same * 3 < rows.size() && std::equal(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                                                        rows.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                                                        rows.begin() + static_cast<std::ptrdiff_t>(at + same * 3))) {
            ++same;
        }
        if (same > 1) {
            // Run packet: high bit set plus count minus one, then the pixel once; four equal
            // pixels give 0x83.
            out.push_back(static_cast<std::uint8_t>(0x80 | (same - 1)));
            out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + 3));
        } else {
            // A lone pixel becomes a raw packet of one (header 0); raw packets here never hold
            // more than one pixel.
            out.push_back(0);
            out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
        // With bands, 16 x 16 becomes 64 run packets of 4 bytes: 256 bytes after the header, 274
        // in all.
        at += same * 3;
    }
    return out;
}

Bytes rawBmp(int width, int height, bool topRowFirst, const PixelSource& pixels)
{
    // 16 pixels make 48 bytes a row, already a multiple of 4, so 768 bytes of rows.
    const Bytes rows = bgrRows(width, height, topRowFirst, 4, pixels);
    Bytes out = {'B', 'M'};
    // The 14-byte file header plus the 40-byte info header is 54, so a 16 x 16 file is 822 bytes.
    putLittle(out, static_cast<std::uint32_t>(54 + rows.size()), 4);
    putLittle(out, 0, 4);
    putLittle(out, 54, 4);
    putLittle(out, 40, 4);
    putLittle(out, static_cast<std::uint32_t>(width), 4);
    // A negative height, stored as its two's complement, marks rows stored top first.
    putLittle(out, static_cast<std::uint32_t>(topRowFirst ? -height : height), 4);
    putLittle(out, 1, 2);
    putLittle(out, 24, 2);
    // No compression, then the image size, then four zero fields (two resolutions, colours used,
    // important colours), bringing the info header to 40 bytes.
    putLittle(out, 0, 4);
    putLittle(out, static_cast<std::uint32_t>(rows.size()), 4);
    for (int i = 0; i < 4; ++i) {
        putLittle(out, 0, 4);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

namespace {

// The page checksum of Ogg: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
std::uint32_t oggChecksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte enters at the top of the register and shifts left, the unreflected form the
        // comment above names.
        crc ^= std::uint32_t{bytes[i]} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

} // namespace

// Patches the sample rate in the first page of a real Ogg file and rewrites that page's checksum,
// so the page check still passes.
Bytes oggWithSampleRate(std::uint32_t rate)
{
    Bytes ogg = readFileBytes(std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/platform/data/tone.ogg");
    // The first page holds only the identification header; its rate field is 12 bytes in.
    constexpr std::size_t pageHeader = 27;
    // Byte 26 is the segment count, followed by one lacing byte per segment; their sum is the body
    // size, so pageSize spans the whole first page.
    const std::size_t segments = ogg[26];
    std::size_t pageSize = pageHeader + segments;
    for (std::size_t i = 0; i < segments; ++i) {
        pageSize += ogg[pageHeader + i];
    }
    // The rate sits 12 bytes into the first packet, which starts right after the lacing bytes.
    setLittle(ogg, pageHeader + segments + 12, rate, 4);
    // The checksum field, 4 bytes at offset 22, must be zero while the page's CRC is computed; the
    // result then goes in its place.
    setLittle(ogg, 22, 0, 4);
    setLittle(ogg, 22, oggChecksum(ogg.data(), pageSize), 4);
    return ogg;
}

// Signature and header chunk only, with no data, so a loader has nothing but the size fields to
// judge.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putBig(out, 13);
    const std::size_t chunkStart = out.size();
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    putBig(out, width);
    putBig(out, height);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0.
    out.insert(out.end(), {8, 2, 0, 0, 0});
    // The CRC covers the chunk's type and data but not its length, hence chunkStart after the
    // length.
    putBig(out, static_cast<std::uint32_t>(crc32(0, out.data() + chunkStart, static_cast<uInt>(out.size() - chunkStart))));
    return out;
}

// A PNG of the given size whose image data is `data`: a chunk of that length, or only the
// chunk's head claiming `claimed` bytes when given.
Bytes pngWithData(std::uint32_t width, std::uint32_t height, const Bytes& data, std::optional<std::uint32_t> claimed = {})
{
    Bytes out = pngHeaderOnly(width, height);
    putBig(out, claimed.value_or(static_cast<std::uint32_t>(data.size())));
    const std::size_t chunkStart = out.size();
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), data.begin(), data.end());
    // With a claim, the file ends right after the data, with no CRC and no end chunk, so the
    // claimed length runs past the end of the file.
    if (claimed) {
        return out;
    }
    putBig(out, static_cast<std::uint32_t>(crc32(0, out.data() + chunkStart, static_cast<uInt>(out.size() - chunkStart))));
    // An empty end chunk: length 0, and a CRC over its 4 type bytes only.
    putBig(out, 0);
    const std::size_t endStart = out.size();
    out.insert(out.end(), {'I', 'E', 'N', 'D'});
    putBig(out, static_cast<std::uint32_t>(crc32(0, out.data() + endStart, 4)));
    return out;
}

// The JPEG with its frame header saying width x height.
Bytes jpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height)
{
    // Starts past the 2-byte start marker; at + 9 < size keeps at + 8, the last width byte, inside
    // the file.
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        // A baseline or progressive frame header: marker, 2 length bytes, 1 precision byte, then
        // height and width, big-endian.
        if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::logic_error("the JPEG has no frame header");
}

std::vector<MalformedFile> malformedPictures()
{
    // Each base file is built once and copied into every case below, since the helpers take their
    // input by value.
    const Bytes png = pngFile();
    const Bytes jpeg = jpegFile();
    // Fields edited below: data offset at 10, width 18, height 22, bits per pixel 28, colours used
    // 46.
    const Bytes bmp = rawBmp(16, 16, false, grey);
    // Width is at 12 and height at 14, two bytes each; setting type byte 2 to 1 asks for a colour
    // map the header does not give.
    const Bytes tga = rawTga(16, 16, false, grey);
    const Bytes rleTga = runLengthTga(16, 16, bands);
    // Sizes behind the expected texts: the BMP is 54 + 768 = 822 bytes and the TGA 18 + 768 = 786.
    // In the run-length TGA, byte 18 becomes 0xFD, a first run of 126 pixels, so the later runs of
    // 4 end at 126 + 4k and first pass 256 at 258, by 2; the last packet's header, 4 bytes from
    // the end, becomes 0x7F, a raw packet of 128 from pixel 252 that ends 124 past.
    return {
        {"png_cut_to_45_bytes", ".png", truncated(png, 45), "truncated"},
        {"png_cut_in_half", ".png", truncated(png, png.size() / 2), "truncated"},
        {"png_damaged_data", ".png", withByte(png, png.size() - 20, png[png.size() - 20] ^ 0x55), "damaged"},
        {"png_552960_wide", ".png", pngHeaderOnly(552960, 524432), "width 552960 is larger than 16384"},
        {"png_67109120_wide", ".png", pngHeaderOnly(67109120, 4), "width 67109120 is larger than 16384"},
        {"png_text_chunk_claiming_2_GB", ".png", withPngTextClaim(png, 0x7FFFFFFF),
         "chunk 'tEXt' claims 2147483647 bytes, 2147483"},
        {"png_height_0", ".png", pngHeaderOnly(4, 0), "height 0 is not a picture size"},
        // 44 bytes whose header promises 16384 x 16384 and whose data chunk claims 2 GB.
        {"png_data_claiming_2_GB", ".png", pngWithData(16384, 16384, {0x78, 0x9C, 0x03}, 0x7FFFFFFF),
         "truncated: chunk 'IDAT' claims 2147483647 bytes"},
        {"png_16384_square_from_3_bytes", ".png", pngWithData(16384, 16384, {0x78, 0x9C, 0x03}),
         "damaged: its 3 bytes of image data cannot hold a 16384 x 16384 picture"},
        {"jpeg_cut_in_half", ".jpg", truncated(jpeg, jpeg.size() / 2), "truncated"},
        {"jpeg_cut_to_header", ".jpg", truncated(jpeg, 40), "truncated"},
        {"jpeg_16384_square_in_a_small_file", ".jpg", jpegClaiming(jpeg, 16384, 16384),
         "cannot hold a 16384 x 16384 picture"},
        {"bmp_cut_to_40_bytes", ".bmp", truncated(bmp, 40), "truncated"},
        {"bmp_cut_in_half", ".bmp", truncated(bmp, bmp.size() / 2), "truncated"},
        {"bmp_huge_data_offset", ".bmp", withLittle(bmp, 10, 0x7FFFFFF0, 4), "truncated"},
        {"bmp_67109120_wide", ".bmp", withLittle(bmp, 18, 67109120, 4), "width 67109120 is larger than 16384"},
        {"bmp_height_0", ".bmp", withLittle(bmp, 22, 0, 4), "height 0 is not a picture size"},
        {"bmp_16384_square_in_a_small_file", ".bmp", withLittle(withLittle(bmp, 18, 16384, 4), 22, 16384, 4),
         "truncated: its 822 bytes cannot hold a 16384 x 16384 picture"},
        {"bmp_3000000000_colours", ".bmp", withLittle(withLittle(bmp, 28, 8, 2), 46, 3000000000u, 4),
         "3000000000 colours for 8 bits per pixel"},
        {"bmp_colour_table_past_data", ".bmp", withLittle(bmp, 46, 256, 4), "colour table of 256 entries runs into"},
        {"tga_cut_to_24_bytes", ".tga", truncated(tga, 24), "truncated"},
        {"tga_run_length_cut_short", ".tga", truncated(rleTga, rleTga.size() - 7), "truncated"},
        {"tga_run_length_run_past_the_picture", ".tga", withByte(rleTga, 18, 0xFD),
         "run-length data runs past the picture by 2 pixels"},
        {"tga_run_length_raw_packet_past_the_picture", ".tga", withByte(rleTga, rleTga.size() - 4, 0x7F),
         "run-length data runs past the picture by 124 pixels"},
        {"tga_65535_wide", ".tga", withLittle(tga, 12, 65535, 2), "width 65535 is larger than 16384"},
        {"tga_height_0", ".tga", withLittle(tga, 14, 0, 2), "height 0 is not a picture size"},
        {"tga_16384_square_in_a_small_file", ".tga", withLittle(withLittle(tga, 12, 16384, 2), 14, 16384, 2),
         "truncated: its 786 bytes cannot hold a 16384 x 16384 picture"},
        // At most 128 pixels a packet of 4 bytes: 8 MB at the least.
        {"tga_run_length_16384_square_in_a_small_file", ".tga",
         withLittle(withLittle(rleTga, 12, 16384, 2), 14, 16384, 2),
         "truncated: its " + std::to_string(rleTga.size()) +
             " bytes, even run-length coded, cannot hold a 16384 x 16384 picture"},
        {"tga_colour_mapped_without_map", ".tga", withByte(tga, 2, 1), "colour-mapped picture without a colour map"},
        {"text", ".jpg", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         "not a picture format we read"},
        {"empty", ".png", Bytes{}, "not a picture format we read"},
    };
}

std::vector<MalformedFile> malformedModels()
{
    // The model built from default parts is the base for the length and cut cases.
    const Bytes model = rawModel({});
    // Each pass wraps the previous result in a new chunk, so after 20 passes the empty chunk lies
    // inside 20 others, and one more once the table adds the outer chunk.
    Bytes nested = chunk(0x3D3D, {});
    for (int depth = 0; depth < 20; ++depth) {
        nested = chunk(0xAFFF, {nested});
    }
    // A sub-chunk length of 1 is less than the 6-byte head; the view child is built whole and then
    // has its length set to 0; one cut ends 3 bytes into the head of the node chunk, the other
    // inside the first chunk's head.
    return {
        {"model_face_index_equal_to_point_count", ".3ds", rawModel({.thirdCorner = 3}), "face 0 uses point 3 of 3"},
        {"model_no_points", ".3ds", rawModel({.pointCount = 0}), "empty point list"},
        {"model_more_points_than_bytes", ".3ds", rawModel({.pointCount = 4000}), "runs past the end of its chunk"},
        {"model_node_name_not_ended", ".3ds", rawModel({.nameEnded = false}), "not ended within its chunk"},
        {"model_node_own_parent", ".3ds", rawModel({.nodeParent = 0}), "its own ancestor"},
        // lib3ds makes a node without a header its own parent (0) and recurses on it until the
        // stack runs out.
        {"model_node_without_header", ".3ds", rawModel({.withNodeHeader = false}), "its own ancestor"},
        // lib3ds stops reading a chunk's children at an id of 0, so the node after it has neither
        // id nor header.
        {"model_zero_chunk_first_in_node", ".3ds", rawModel({.zeroChunkFirstInNode = true}), "its own ancestor"},
        // lib3ds works out face normals while reading, from a missing point list.
        {"model_faces_without_points", ".3ds", rawModel({.withPoints = false}), "face 0 uses point 2 of 0"},
        {"model_node_parent_missing", ".3ds", rawModel({.nodeParent = 7}), "that does not exist"},
        {"model_keys_out_of_order", ".3ds", rawModel({.secondKeyFrame = 0}), "rising frame order"},
        {"model_subchunk_length_1", ".3ds", withChunkLength(model, find(model, 0x4110), 1), "of 1 bytes does not fit"},
        // lib3ds reads the default view's children and loops on one of length 0.
        {"model_view_child_of_length_0", ".3ds",
         chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x3000, {withChunkLength(chunk(0x3010, {Bytes(26, 0)}), 0, 0)})})}),
         "chunk 0x3010 of 0 bytes does not fit"},
        {"model_cut_after_camera", ".3ds", truncated(model, find(model, 0xB000) + 3), "truncated"},
        {"model_cut_to_header", ".3ds", truncated(model, 4), "truncated"},
        {"model_nested_too_deep", ".3ds", chunk(0x4D4D, {nested}), "nested deeper than"},
    };
}

namespace {

// An archive of one entry of random bytes, which pack to about their own size, its header then
// claiming `claimed` bytes.
Bytes archiveClaiming(std::size_t realBytes, std::uint32_t claimed)
{
    // A fixed seed gives the same bytes, and so the same archive, on every run.
    std::mt19937 random(7);
    Bytes data(realBytes);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    // Inside a solid stream an entry is packed even when that makes it no smaller.
    rararchive::PackOptions solid;
    solid.solid = true;
    rararchive::PackResult packed =
        rararchive::packArchive(std::vector<rararchive::PackFile>{{MalformedArchiveEntry, std::move(data)}}, solid);
    if (!packed.ok) {
        throw std::logic_error("cannot pack an archive: " + packed.error);
    }
    // The entry's header, with its CRC (the low half of the CRC-32 of all but itself) made right.
    Bytes& archive = packed.archive;
    // The entry's header follows the marker and the main header.
    constexpr std::size_t header = rararchive::kMarkerSize + rararchive::kMainHeaderSize;
    // The claim overwrites the 4-byte field 11 bytes into the entry header; the header's own size
    // is read from bytes 5 and 6.
    setLittle(archive, header + 11, claimed, 4);
    const std::size_t headerSize = archive.at(header + 5) | std::size_t{archive.at(header + 6)} << 8;
    const uLong crc = crc32(0, archive.data() + header + 2, static_cast<uInt>(headerSize - 2));
    // The CRC is written last, since it covers the changed size field.
    setLittle(archive, header, static_cast<std::uint32_t>(crc), 2);
    return archive;
}

} // namespace

std::vector<MalformedFile> malformedArchives()
{
    return {
        // 1 MB of packed data could unpack to 2 GB at the format's greatest ratio, but these
        // give 1 MB: the 2 GB must not be taken before the bytes come.
        {"archive_entry_claiming_2_GB_from_1_MB", ".dat", archiveClaiming(1 << 20, 2000000000),
         "of 2000000000 Bytes."},
    };
}

MalformedFile malformedFile(const std::string& name)
{
    // Each table made only when the ones before lack the name: an archive takes a while to pack.
    for (const auto makeFiles : {malformedPictures, malformedModels, malformedArchives}) {
        for (const MalformedFile& file : makeFiles()) {
            if (file.name == name) {
                return file;
            }
        }
    }
    // An unknown name throws instead of returning an empty entry.
    throw std::logic_error("no malformed file " + name);
}

// googletest calls a PrintTo declared for a type to show its parameter values, so a case is shown
// by name, size and reason instead of its raw bytes.
void PrintTo(const MalformedFile& file, std::ostream* out)
{
    *out << file.name << " (" << file.bytes.size() << " bytes): " << file.reason;
}
