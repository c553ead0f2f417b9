/*
 * Reads the layout of a RAR archive from a file. open records the path and the file size.
 * readStart checks the marker and main header and seeks past them. nextEntryBlock then walks block
 * by block and skips every block that is neither a file header nor a sub-block. Each block it
 * finds sets blockStart_, dataStart_ and nextBlock_, which seekToData, seekToNextBlock,
 * dataPresent and the DataSource rely on, so they always act on the block found last.
 */
#include "libs/rararchive/ArchiveReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "libs/rararchive/Crc32.h"
#include "libs/rararchive/DebugLog.h"

namespace rararchive {
namespace {

// Flag 0x8000 makes a block carry data behind its header; its size field then has to be there.
constexpr std::size_t kBlockWithDataMinSize = 11;

// The caller must supply at least prefix.size() readable bytes; here that is the seven-byte marker
// array.
bool startsWith(const std::uint8_t* bytes, std::span<const std::uint8_t> prefix)
{
    return std::equal(prefix.begin(), prefix.end(), bytes);
}

} // namespace

bool ArchiveReader::open(const std::string& path)
{
    path_ = path;
    // Resetting closes any file opened before.
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) {
        log_.error("Error opening file.", formatMessage("Cannot open >%s<: %s.", path.c_str(), std::strerror(errno)));
        return false;
    }
    // The size bounds what any header may claim; the walk itself starts at the front again.
    fileSize_ = fseeko(file_.get(), 0, SEEK_END) == 0 ? ftello(file_.get()) : -1;
    std::rewind(file_.get());
    return true;
}

std::uint32_t ArchiveReader::dataPresent(const FileHeader& header) const
{
    if (fileSize_ < 0)
        return header.dataSize();
    // Example: file size 1000, data start 900, header data size 300 gives min(300, 100) = 100. A
    // data start past the end gives 0.
    std::int64_t inFile = std::max<std::int64_t>(fileSize_ - dataStart_, 0);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(header.dataSize(), inFile));
}

// Why the file is refused, for the line after the reason.
std::string ArchiveReader::cutShort(std::size_t got) const
{
    return formatMessage("The archive >%s< ends after %zu Bytes, inside its marker or main header.", path_.c_str(), got);
}

std::string ArchiveReader::foreignMarker(const std::uint8_t* marker) const
{
    return formatMessage("The archive >%s< begins with %02X %02X %02X %02X %02X %02X %02X, not with a RAR marker.",
                         path_.c_str(), marker[0], marker[1], marker[2], marker[3], marker[4], marker[5], marker[6]);
}

bool ArchiveReader::checkMarker(std::string& problem)
{
    std::array<std::uint8_t, kMarkerSize> marker{};
    std::size_t got = std::fread(marker.data(), 1, marker.size(), file_.get());
    // A short read reports the number of bytes actually read.
    if (got != marker.size()) {
        problem = cutShort(got);
        return false;
    }
    // Either marker is accepted, and the main header must follow it at once.
    if (marker == kRarMarker || marker == kFerrinMarker) {
        std::array<std::uint8_t, kMainHeaderSize> main{};
        got += std::fread(main.data(), 1, main.size(), file_.get());
        // got includes the marker bytes, so cutShort reports the total the file held.
        if (got != kMarkerSize + main.size()) {
            problem = cutShort(got);
            return false;
        }
        mainHeader_ = parseMainHeader(main.data());
        return true;
    }
    problem = foreignMarker(marker.data());
    // Only the log line differs here; in both cases the problem text is the foreign marker
    // message.
    if (startsWith(marker.data(), kOldFormatMarker))
        log_.error("Attention: format as OLD detected! Can't handel archive!");
    else
        log_.error(std::string("unknown archive type (only plain RAR ") + "supported (normal and solid " +
                   "archives), SFX and Volumes " + "are NOT supported!)");
    return false;
}

bool ArchiveReader::readStart()
{
    std::string problem;
    if (!checkMarker(problem)) {
        log_.error("Not a RAR file", problem);
        return false;
    }
    if (mainHeader_.headerSize < kMainHeaderSize) {
        log_.error(formatMessage("Main header broken: its size %u is below %zu Bytes.", mainHeader_.headerSize,
                                 kMainHeaderSize));
        return false;
    }
    if (mainHeader_.flags & kVolumeFlag) {
        log_.error("The archive is one volume of a multi-volume set; multi-volume archives are not supported.");
        return false;
    }
    // Seeks by the main header's own size, so any bytes beyond its fixed part are skipped.
    return seek(static_cast<std::int64_t>(kMarkerSize + mainHeader_.headerSize));
}

void ArchiveReader::truncated(std::int64_t position)
{
    log_.error(formatMessage("Block header at offset %lld is truncated.", static_cast<long long>(position)));
}

ArchiveReader::Walk ArchiveReader::nextEntryBlock(FileHeader& header)
{
    std::array<std::uint8_t, kFileHeaderFixedSize> fixed{};
    for (;;) {
        blockStart_ = ftello(file_.get());
        // Zeroing keeps a short read from leaving the previous block's bytes in fields that
        // parseFileHeader reads.
        fixed.fill(0);
        std::size_t got = std::fread(fixed.data(), 1, fixed.size(), file_.get());
        // Zero bytes means a clean end after the last block, while a partial header counts as
        // truncated.
        if (got == 0)
            return Walk::End;
        if (got < kBlockHeaderMinSize) {
            truncated(blockStart_);
            return Walk::Broken;
        }
        header = parseFileHeader(fixed.data());
        // A minimum header size makes every skipped block move the walk forward, since nextBlock_
        // is then at least blockStart_ + kBlockHeaderMinSize.
        if (header.headerSize < kBlockHeaderMinSize) {
            log_.error(formatMessage("Block at offset %lld has the impossible header size %u.",
                                     static_cast<long long>(blockStart_), header.headerSize));
            return Walk::Broken;
        }
        bool entryBlock = header.blockType == kFileHeaderType || header.blockType == kSubBlockType;
        // Entry blocks need their whole fixed part, and blocks with data need at least the bytes
        // up to their size field.
        if ((entryBlock && got < kFileHeaderFixedSize) || (header.hasData() && got < kBlockWithDataMinSize)) {
            truncated(blockStart_);
            return Walk::Broken;
        }
        dataStart_ = blockStart_ + header.headerSize;
        nextBlock_ = dataStart_ + header.dataSize();
        // The file position stays just after the fixed part, which is where readFileName expects
        // the name to start.
        if (entryBlock)
            break;
        if (!seek(nextBlock_))
            return Walk::Broken;
    }
    if (header.blockType == kSubBlockType)
        return Walk::Found;
    return readFileName(header, fixed.data()) ? Walk::Found : Walk::Broken;
}

bool ArchiveReader::readFileName(FileHeader& header, const std::uint8_t* fixedPart)
{
    // The name must fit inside the header as sized.
    if (header.headerSize < kFileHeaderFixedSize + header.nameLength) {
        log_.error(formatMessage("File header at offset %lld is broken: header size %u, name length %u.",
                                 static_cast<long long>(blockStart_), header.headerSize, header.nameLength));
        return false;
    }
    header.name.assign(header.nameLength, '\0');
    if (std::fread(header.name.data(), 1, header.nameLength, file_.get()) != header.nameLength) {
        truncated(blockStart_);
        return false;
    }
    Crc32 crc;
    // The CRC skips the first two bytes, which hold the stored CRC. It covers the rest of the
    // fixed part and then the name, and only its low 16 bits are compared. A mismatch only warns,
    // and the entry is still returned.
    crc.update(std::span(fixedPart + 2, kFileHeaderFixedSize - 2));
    crc.update(std::span(reinterpret_cast<const std::uint8_t*>(header.name.data()), header.name.size()));
    if ((crc.value() & 0xFFFF) != header.headerCrc)
        log_.warn("file header broken",
                  formatMessage("The file header of >%s< at offset %lld is broken: its CRC is %04X, the header says "
                                "%04X, so its name or sizes may be damaged.",
                                printableName(header.name).c_str(), static_cast<long long>(blockStart_),
                                crc.value() & 0xFFFF, header.headerCrc));
    return true;
}

bool ArchiveReader::seek(std::int64_t position)
{
    if (fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) == 0)
        return true;
    log_.error(formatMessage("Cannot seek to offset %lld.", static_cast<long long>(position)));
    return false;
}

bool ArchiveReader::seekToData()
{
    return seek(dataStart_);
}

bool ArchiveReader::seekToNextBlock()
{
    return seek(nextBlock_);
}

std::size_t ArchiveReader::DataSource::read(std::uint8_t* buffer, std::size_t count)
{
    // Capped at the bytes left in the block, so reads stop at its data's end and return 0 once it
    // is used up.
    std::size_t wanted = std::min<std::size_t>(count, left_);
    std::size_t got = wanted == 0 ? 0 : std::fread(buffer, 1, wanted, file_);
    left_ -= static_cast<std::uint32_t>(got);
    return got;
}

} // namespace rararchive
