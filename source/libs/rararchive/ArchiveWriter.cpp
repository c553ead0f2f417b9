/*
 * Packs a list of files into a complete RAR archive in memory. packArchive checks every file, then
 * encodes the compressed ones with a single Rar20Encoder: as one stream when solid, or one stream
 * per file otherwise. It then lays the blocks out in file order with ArchiveBuilder.
 * ArchiveBuilder writes the marker and main header when it is built, and it appends each block
 * with its header's sizes and CRC filled in.
 */
#include "libs/rararchive/ArchiveWriter.h"

#include <limits>

#include "libs/rararchive/Crc32.h"

namespace rararchive {
namespace {

std::uint16_t headerCrc(std::span<const std::uint8_t> header)
{
    // The first two header bytes hold the CRC itself and are left out; only the low 16 bits are
    // kept.
    return static_cast<std::uint16_t>(Crc32::of(header.subspan(2)) & 0xFFFF);
}

// The method stays at the header's default unless packArchive later marks the entry as compressed;
// the data CRC is taken over the unpacked bytes.
FileHeader headerFor(const PackFile& file)
{
    FileHeader header;
    header.flags = kDataFollowsFlag | kDictionary1MiBFlag;
    header.name = file.name;
    header.unpackedSize = static_cast<std::uint32_t>(file.data.size());
    header.dataCrc = Crc32::of(file.data);
    header.fileTime = file.dosTime;
    header.attributes = file.attributes;
    return header;
}

// Returns an empty string when the file is acceptable. The 4 GiB limit comes from the 32-bit
// unpacked size.
std::string checkFile(const PackFile& file)
{
    if (file.name.empty())
        return "an entry without a name";
    if (file.name.size() > kLongestName)
        return "the name " + file.name + " is longer than " + std::to_string(kLongestName) + " bytes";
    if (file.data.size() > std::numeric_limits<std::uint32_t>::max())
        return file.name + " is 4 GiB or larger";
    return {};
}

} // namespace

ArchiveBuilder::ArchiveBuilder(bool solid)
{
    bytes_.assign(kRarMarker.begin(), kRarMarker.end());
    MainHeader main;
    main.flags = solid ? kSolidArchiveFlag : 0;
    std::uint8_t raw[kMainHeaderSize];
    serializeMainHeader(main, raw);
    // The CRC is computed over the serialised header and then written into its first two bytes.
    writeLe16(raw, headerCrc(raw));
    bytes_.insert(bytes_.end(), raw, raw + kMainHeaderSize);
}

std::size_t ArchiveBuilder::addFile(FileHeader header, std::span<const std::uint8_t> packed)
{
    header.nameLength = static_cast<std::uint16_t>(header.name.size());
    // Example: an 8-byte name gives a header of kFileHeaderFixedSize + 8 bytes, with the name
    // stored right after the fixed part.
    header.headerSize = static_cast<std::uint16_t>(kFileHeaderFixedSize + header.name.size());
    header.packedSize = static_cast<std::uint32_t>(packed.size());
    std::vector<std::uint8_t> raw(header.headerSize);
    serializeFileHeader(header, raw.data());
    // The name is copied in before the CRC is computed, so the CRC covers it.
    std::copy(header.name.begin(), header.name.end(), raw.begin() + kFileHeaderFixedSize);
    writeLe16(raw.data(), headerCrc(raw));
    std::size_t offset = addRaw(raw);
    bytes_.insert(bytes_.end(), packed.begin(), packed.end());
    return offset;
}

std::size_t ArchiveBuilder::addRaw(std::span<const std::uint8_t> bytes)
{
    std::size_t offset = bytes_.size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return offset;
}

PackResult packArchive(std::span<const PackFile> files, const PackOptions& options)
{
    PackResult result;
    for (const PackFile& file : files) {
        result.error = checkFile(file);
        if (!result.error.empty())
            return result;
    }

    // Which files go through the encoder: a solid archive packs them all as one stream.
    std::vector<std::span<const std::uint8_t>> stream;
    // compressed runs parallel to files. The entries of packed are used later in the same order
    // through next, one for each true flag.
    std::vector<bool> compressed(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        compressed[i] = !options.store && !files[i].data.empty();
        if (compressed[i])
            stream.push_back(files[i].data);
    }

    std::uint64_t total = 0;
    for (std::span<const std::uint8_t> data : stream)
        total += data.size();
    std::uint64_t streamStart = 0; // bytes of the streams packed before the current one
    EncoderOptions encoderOptions = options.encoder;
    if (options.progress)
        encoderOptions.progress = [&](std::size_t done) { options.progress(streamStart + done, total); };

    std::vector<std::vector<std::uint8_t>> packed;
    Rar20Encoder encoder(encoderOptions);
    if (options.solid) {
        packed = encoder.encodeStream(stream);
    } else {
        for (std::span<const std::uint8_t> data : stream) {
            // Each file is encoded as a one-span stream, and its only output is taken.
            packed.push_back(encoder.encodeStream(std::span(&data, 1)).front());
            streamStart += data.size();
        }
    }

    ArchiveBuilder builder(options.solid);
    std::size_t next = 0;
    bool streamStarted = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileHeader header = headerFor(files[i]);
        if (!compressed[i]) {
            builder.addFile(header, files[i].data);
            continue;
        }
        std::vector<std::uint8_t>& data = packed[next++];
        if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
            result.error = files[i].name + " packs to 4 GiB or more";
            return result;
        }
        // Outside a solid archive, a file whose packed form is no smaller is stored raw. A solid
        // stream was encoded with every entry in it, so its entries keep their packed form.
        if (!options.solid && data.size() >= files[i].data.size()) {
            builder.addFile(header, files[i].data);
            continue;
        }
        header.method = kNormalMethod;
        // The first compressed entry of a solid stream lacks the solid flag; every later one
        // carries it.
        if (options.solid && streamStarted)
            header.flags |= kSolidEntryFlag;
        streamStarted = true;
        builder.addFile(header, data);
    }
    result.ok = true;
    result.archive = builder.take();
    result.stats = encoder.stats();
    return result;
}

} // namespace rararchive
