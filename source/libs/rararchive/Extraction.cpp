#include "libs/rararchive/Extraction.h"

#include <algorithm>
#include <span>

#include "libs/rararchive/ArchiveReader.h"
#include "libs/rararchive/Crc32.h"
#include "libs/rararchive/DebugLog.h"
#include "libs/rararchive/Rar20Decoder.h"

namespace rararchive {
namespace {

char canonicalNameChar(char c)
{
    if (c == '/' || c == '\\')
        return '_';
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One call of extractEntry: the archive, the decoder with its window and the output live here.
class Extraction {
public:
    Extraction(std::string archivePath, std::string entryName, bool passwordGiven)
        : archivePath_(std::move(archivePath)), entryName_(std::move(entryName)), passwordGiven_(passwordGiven)
    {
    }

    ExtractionResult run();

private:
    bool extract();
    bool allocateOutput(std::uint32_t size);
    bool processEntry(const FileHeader& header, bool wanted);
    bool acceptsEncryption(const FileHeader& header, bool wanted);
    bool unpackEntry(const FileHeader& header, bool wanted);
    bool checkOutput(const FileHeader& header);

    std::string archivePath_;
    std::string entryName_;
    bool passwordGiven_;
    DebugLog log_;
    ArchiveReader reader_{log_};
    std::unique_ptr<Rar20Decoder> decoder_;
    OutputBuffer output_;
    MallocBuffer outputOwner_;
};

ExtractionResult Extraction::run()
{
    // The password is never logged, only whether there is one.
    log_.write(formatMessage("Extracting >%s< from >%s< (password is >%s<)...", entryName_.c_str(),
                             archivePath_.c_str(), passwordGiven_ ? "********" : "(null)"));
    ExtractionResult result;
    result.ok = extract();
    if (result.ok) {
        log_.write(formatMessage("Extracted %zu Bytes.", output_.count));
        result.size = output_.count;
        result.data = std::move(outputOwner_);
        return result;
    }
    log_.write(formatMessage("%s>%s<%s%u Bytes%s", "Error - couldn't extract ", entryName_.c_str(), " and allocated ",
                             0u, " of unused memory!"));
    result.error = log_.firstError().empty() ? formatMessage("No entry >%s< in the archive.", entryName_.c_str())
                                            : log_.firstError();
    return result;
}

bool Extraction::extract()
{
    if (!reader_.open(archivePath_) || !reader_.readStart())
        return false;
    decoder_ = Rar20Decoder::create();
    if (!decoder_) {
        log_.error("Can't allocate memory for decompression!");
        return false;
    }
    FileHeader header;
    while (reader_.nextEntryBlock(header) == ArchiveReader::Walk::Found) {
        if (header.blockType == kSubBlockType) {
            log_.error("Sorry, sub-headers not supported.");
            return false;
        }
        bool wanted = namesMatch(header.name, entryName_);
        if (wanted && !allocateOutput(header.unpackedSize))
            return false;
        if ((wanted || reader_.solid()) && !processEntry(header, wanted))
            return false;
        if (wanted)
            return true;
        if (!reader_.seekToNextBlock())
            return false;
    }
    return false;
}

bool Extraction::allocateOutput(std::uint32_t size)
{
    // At least one byte, so that an empty entry still hands back a buffer.
    outputOwner_.reset(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1))));
    if (!outputOwner_) {
        log_.error("can't allocate memory for the file decompression");
        return false;
    }
    output_ = OutputBuffer{outputOwner_.get(), size, 0};
    return true;
}

bool Extraction::processEntry(const FileHeader& header, bool wanted)
{
    if (header.versionNeeded < kOldestVersion || header.versionNeeded > kNewestVersion) {
        log_.error("unknown compression method");
        return false;
    }
    if (!acceptsEncryption(header, wanted))
        return false;
    // A stored entry adds nothing to the window: when it is not the wanted one it is not read.
    if (!wanted && header.method == kStoredMethod)
        return true;
    if (!reader_.seekToData())
        return false;
    if (header.method == kStoredMethod) {
        ArchiveReader::DataSource source = reader_.dataSource(header);
        output_.count = source.read(output_.data, header.unpackedSize);
    } else if (!unpackEntry(header, wanted)) {
        return false;
    }
    return !wanted || checkOutput(header);
}

// Without a password an encrypted entry is read as it is and fails its CRC check; with one it is
// refused, since this library has no cipher.
bool Extraction::acceptsEncryption(const FileHeader& header, bool wanted)
{
    bool needsReading = wanted || header.method != kStoredMethod;
    if (!passwordGiven_ || !(header.flags & kEncryptedFlag) || !needsReading)
        return true;
    log_.error(header.versionNeeded < kNewestVersion ? "Old Crypt() not supported!"
                                                     : "Encrypted entries are not supported.");
    return false;
}

bool Extraction::unpackEntry(const FileHeader& header, bool wanted)
{
    ArchiveReader::DataSource source = reader_.dataSource(header);
    bool solidEntry = (header.flags & kSolidEntryFlag) != 0;
    auto result = decoder_->unpack(source, solidEntry, header.unpackedSize, wanted ? &output_ : nullptr, log_);
    if (result == Rar20Decoder::Result::Overrun)
        return false;
    // An entry before the wanted one that ends early only spoils the window; the CRC check tells.
    if (result == Rar20Decoder::Result::Truncated && wanted) {
        log_.error(formatMessage("Packed data of >%s< end after %zu of %u Bytes.", header.name.c_str(),
                                 output_.count, header.unpackedSize));
        return false;
    }
    return true;
}

bool Extraction::checkOutput(const FileHeader& header)
{
    if (output_.count != header.unpackedSize) {
        log_.error(formatMessage("Entry >%s< has %zu of %u Bytes.", header.name.c_str(), output_.count,
                                 header.unpackedSize));
        return false;
    }
    if (Crc32::of(std::span<const std::uint8_t>(output_.data, output_.count)) != header.dataCrc) {
        log_.error("CRC32 error - file couldn't be decompressed correctly!");
        return false;
    }
    return true;
}

} // namespace

std::string canonicalName(std::string_view name)
{
    std::string canonical(name);
    std::transform(canonical.begin(), canonical.end(), canonical.begin(), canonicalNameChar);
    return canonical;
}

bool namesMatch(std::string_view stored, std::string_view wanted)
{
    return std::equal(stored.begin(), stored.end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return canonicalNameChar(a) == canonicalNameChar(b); });
}

ExtractionResult extractEntry(const std::string& archivePath, const std::string& entryName, const char* password)
{
    bool passwordGiven = password != nullptr && *password != '\0';
    return Extraction(archivePath, entryName, passwordGiven).run();
}

ListResult listArchive(const std::string& archivePath)
{
    DebugLog log;
    ArchiveReader reader(log);
    ListResult result;
    if (!reader.open(archivePath) || !reader.readStart()) {
        result.error = log.firstError();
        return result;
    }
    FileHeader header;
    ArchiveReader::Walk walk;
    while ((walk = reader.nextEntryBlock(header)) == ArchiveReader::Walk::Found) {
        if (header.blockType == kFileHeaderType)
            result.entries.push_back(header);
        if (!reader.seekToNextBlock())
            break;
    }
    result.ok = walk == ArchiveReader::Walk::End;
    result.error = log.firstError();
    return result;
}

} // namespace rararchive
