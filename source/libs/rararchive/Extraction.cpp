#include "libs/rararchive/Extraction.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "libs/rararchive/Crc32.h"

namespace rararchive {
namespace {

char canonicalNameChar(char c)
{
    if (c == '/' || c == '\\')
        return '_';
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string shown(const FileHeader& header)
{
    return printableName(header.name);
}

std::string methodName(std::uint8_t method)
{
    return method == kStoredMethod ? "stored" : formatMessage("packed with method 0x%02X", method);
}

// A symbol takes at least one bit and a match copies at most a few hundred bytes, so packed data
// cannot unpack to more than this many bytes a bit.
constexpr std::uint64_t kMostBytesPerPackedBit = 300;

// Why the entry cannot hold the size its header claims, given the packed bytes the file really
// has; empty when it can. Such a size must not be allocated.
std::string implausibleSize(const FileHeader& header, std::uint32_t packedBytes)
{
    if (header.method == kStoredMethod) {
        if (header.unpackedSize <= packedBytes)
            return {};
        return formatMessage("Entry >%s< has %u of %u Bytes.", shown(header).c_str(), packedBytes, header.unpackedSize);
    }
    if (header.unpackedSize <= std::uint64_t{packedBytes} * 8 * kMostBytesPerPackedBit)
        return {};
    return formatMessage("Entry >%s< claims %u Bytes, more than its %u packed Bytes can hold.", shown(header).c_str(),
                         header.unpackedSize, packedBytes);
}

bool outputIsWhole(const FileHeader& header, const OutputBuffer& output)
{
    return !output.overran && output.count == header.unpackedSize &&
           Crc32::of(std::span<const std::uint8_t>(output.data(), output.count)) == header.dataCrc;
}

MallocBuffer copyOf(const std::uint8_t* data, std::size_t size)
{
    MallocBuffer copy(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1))));
    if (copy)
        std::memcpy(copy.get(), data, size);
    return copy;
}

} // namespace

ArchiveSession::ArchiveSession(std::string archivePath, const std::vector<std::string>& wantedNames,
                               const char* password)
    : archivePath_(std::move(archivePath)), passwordGiven_(password != nullptr && *password != '\0')
{
    for (const std::string& name : wantedNames)
        ++stillWanted_[canonicalName(name)];
}

ExtractionResult ArchiveSession::take(const std::string& entryName)
{
    log_.clearError();
    // The password is never logged, only whether there is one.
    log_.write(formatMessage("Extracting >%s< from >%s< (password is >%s<)...", entryName.c_str(),
                             archivePath_.c_str(), passwordGiven_ ? "********" : "(null)"));
    std::string canonical = canonicalName(entryName);
    ExtractionResult result;
    auto held = held_.find(canonical);
    if (held != held_.end()) {
        result.size = held->second.size;
        if (requestsToCome(canonical) > 1) {
            result.data = copyOf(held->second.data.get(), held->second.size);
        } else {
            result.data = std::move(held->second.data);
            dropHeld(held);
        }
        result.ok = result.data != nullptr;
        if (!result.ok)
            log_.error("can't allocate memory for the file decompression",
                       formatMessage("Entry >%s< needs %zu Bytes.", entryName.c_str(), result.size));
    } else if (find(canonical)) {
        result.ok = true;
        result.size = output_.count;
        result.data = output_.take();
        if (requestsToCome(canonical) > 1)
            hold(canonical, HeldEntry{copyOf(result.data.get(), result.size), result.size});
    }
    if (result.ok) {
        countRequest(canonical);
        log_.write(formatMessage("Extracted %zu Bytes.", result.size));
        return result;
    }
    log_.write(formatMessage("%s>%s<%s%u Bytes%s", "Error - couldn't extract ", entryName.c_str(), " and allocated ",
                             0u, " of unused memory!"));
    result = ExtractionResult();
    result.error = log_.firstError().empty() ? formatMessage("No entry >%s< in the archive.", entryName.c_str())
                                             : log_.firstError();
    // A damaged header read on the way may be why: the entry's name or sizes may be the damage.
    if (!log_.warnings().empty())
        result.error += "\n" + log_.warnings();
    return result;
}

int ArchiveSession::take(unsigned char** outData, unsigned long* outSize, const char* entryName)
{
    return handOver(take(std::string(entryName ? entryName : "")), outData, outSize);
}

std::size_t ArchiveSession::requestsToCome(const std::string& canonical) const
{
    auto wanted = stillWanted_.find(canonical);
    return wanted == stillWanted_.end() ? 0 : wanted->second;
}

void ArchiveSession::countRequest(const std::string& canonical)
{
    auto wanted = stillWanted_.find(canonical);
    if (wanted != stillWanted_.end() && --wanted->second == 0)
        stillWanted_.erase(wanted);
}

void ArchiveSession::hold(const std::string& canonical, HeldEntry entry)
{
    if (!entry.data)
        return; // when it is asked for, it is decoded again
    statistics_.bytesHeld += entry.size;
    ++statistics_.entriesHeld;
    held_[canonical] = std::move(entry);
}

void ArchiveSession::dropHeld(std::map<std::string, HeldEntry>::iterator held)
{
    statistics_.bytesHeld -= held->second.size;
    --statistics_.entriesHeld;
    held_.erase(held);
}

// An entry behind the point the decode has reached needs a fresh start; any other lies ahead.
bool ArchiveSession::find(const std::string& canonical)
{
    if ((!usable_ || passedNames_.contains(canonical)) && !restart())
        return false;
    return walkTo(canonical);
}

bool ArchiveSession::restart()
{
    if (opened_)
        ++statistics_.restarts;
    opened_ = true;
    usable_ = false;
    passedNames_.clear();
    if (!reader_.open(archivePath_) || !reader_.readStart())
        return false;
    // A fresh window for the new pass, made when the first packed entry needs it.
    decoder_.reset();
    usable_ = true;
    return true;
}

bool ArchiveSession::walkTo(const std::string& canonical)
{
    FileHeader header;
    ArchiveReader::Walk walk;
    while ((walk = reader_.nextEntryBlock(header)) == ArchiveReader::Walk::Found) {
        if (header.blockType == kSubBlockType) {
            log_.error("Sorry, sub-headers not supported.",
                       formatMessage("A sub-block at offset %lld comes before the entry was found.",
                                     static_cast<long long>(reader_.blockOffset())));
            break;
        }
        std::string name = canonicalName(header.name);
        bool firstOfName = passedNames_.insert(name).second;
        Role role = roleOf(header, name, canonical, firstOfName);
        std::string sizeProblem = role == Role::Wanted ? implausibleSize(header, reader_.dataPresent(header)) : "";
        if (!sizeProblem.empty()) {
            log_.error(sizeProblem);
            break;
        }
        if (role == Role::Wanted)
            output_ = OutputBuffer(header.unpackedSize);
        if (role == Role::Wanted && !output_.data()) {
            log_.error("can't allocate memory for the file decompression",
                       formatMessage("Entry >%s< needs %u Bytes.", shown(header).c_str(), header.unpackedSize));
            break;
        }
        if ((role != Role::Passed || reader_.solid()) && !processEntry(header, role))
            break;
        bool movedOn = reader_.seekToNextBlock();
        if (role == Role::Wanted) {
            usable_ = movedOn;
            return true;
        }
        if (!movedOn)
            break;
    }
    // At the end the reader stays usable: nothing not yet passed can be found behind it either.
    usable_ = walk == ArchiveReader::Walk::End;
    return false;
}

ArchiveSession::Role ArchiveSession::roleOf(const FileHeader& header, const std::string& canonical,
                                            const std::string& wanted, bool firstOfName) const
{
    if (canonical == wanted)
        return Role::Wanted;
    // Only the first entry of a name is ever handed out; an entry refused as encrypted is not kept.
    bool refusedLater = passwordGiven_ && (header.flags & kEncryptedFlag);
    if (reader_.solid() && firstOfName && !refusedLater && requestsToCome(canonical) > 0 && !held_.contains(canonical))
        return Role::Held;
    return Role::Passed;
}

bool ArchiveSession::processEntry(const FileHeader& header, Role role)
{
    bool wanted = role == Role::Wanted;
    if (!acceptsEntry(header, wanted))
        return false;
    // A stored entry adds nothing to the window: when no one needs it, it is not read.
    if (role == Role::Passed && header.method == kStoredMethod)
        return true;
    if (!reader_.seekToData())
        return false;
    ++statistics_.entriesDecoded;
    statistics_.bytesDecoded += header.unpackedSize;
    if (role == Role::Held)
        return keepPassedEntry(header);
    Rar20Decoder::Result result = decodeEntry(header, wanted ? &output_ : nullptr);
    if (result == Rar20Decoder::Result::OutOfMemory)
        return false;
    if (result == Rar20Decoder::Result::Overrun) {
        log_.explain(formatMessage("Entry >%s< unpacks to more than the %u Bytes its header gives.",
                                   shown(header).c_str(), header.unpackedSize));
        return false;
    }
    // An entry before the wanted one that ends early only spoils the window; the CRC check tells.
    if (result == Rar20Decoder::Result::Truncated && wanted) {
        log_.error(formatMessage("Packed data of >%s< end after %zu of %u Bytes.", shown(header).c_str(),
                                 output_.count, header.unpackedSize),
                   formatMessage("Its %u packed Bytes end before the stream does.", header.packedSize));
        return false;
    }
    return !wanted || checkOutput(header);
}

// Decodes an entry that will be asked for later; a spoilt one is not kept, so that its own request
// fails the way it always has.
bool ArchiveSession::keepPassedEntry(const FileHeader& header)
{
    OutputBuffer output;
    if (implausibleSize(header, reader_.dataPresent(header)).empty())
        output = OutputBuffer(header.unpackedSize);
    bool allocated = output.data() != nullptr;
    output.tolerateOverrun = true;
    Rar20Decoder::Result result = decodeEntry(header, allocated ? &output : nullptr);
    if (allocated && result == Rar20Decoder::Result::Complete && outputIsWhole(header, output))
        hold(canonicalName(header.name), HeldEntry{output.take(), output.count});
    return result != Rar20Decoder::Result::Overrun && result != Rar20Decoder::Result::OutOfMemory;
}

bool ArchiveSession::acceptsEntry(const FileHeader& header, bool wanted)
{
    if (header.versionNeeded < kOldestVersion || header.versionNeeded > kNewestVersion) {
        log_.error("unknown compression method",
                   formatMessage("Entry >%s< needs unpacker version %u.%u; versions %u.%u to %u.%u are supported.",
                                 shown(header).c_str(), header.versionNeeded / 10u, header.versionNeeded % 10u,
                                 kOldestVersion / 10u, kOldestVersion % 10u, kNewestVersion / 10u,
                                 kNewestVersion % 10u));
        return false;
    }
    if (header.flags & (kSplitBeforeFlag | kSplitAfterFlag)) {
        log_.error(formatMessage("Entry >%s< is split across volumes; multi-volume archives are not supported.",
                                 shown(header).c_str()));
        return false;
    }
    // Without a password an encrypted entry is read as it is and fails its CRC check; with one it
    // is refused, since this library has no cipher.
    bool needsReading = wanted || header.method != kStoredMethod;
    if (!passwordGiven_ || !(header.flags & kEncryptedFlag) || !needsReading)
        return true;
    log_.error(header.versionNeeded < kNewestVersion ? "Old Crypt() not supported!"
                                                     : "Encrypted entries are not supported.",
               formatMessage("Entry >%s< is encrypted (unpacker version %u).", shown(header).c_str(),
                             header.versionNeeded));
    return false;
}

// Reads or unpacks the entry's data into output; with a null output it only feeds the window.
Rar20Decoder::Result ArchiveSession::decodeEntry(const FileHeader& header, OutputBuffer* output)
{
    ArchiveReader::DataSource source = reader_.dataSource(header);
    if (header.method == kStoredMethod) {
        // No more than the packed bytes the file holds, which the size was checked against.
        if (output && !output->makeRoom(header.unpackedSize)) {
            log_.error("can't allocate memory for the file decompression",
                       formatMessage("Entry >%s< needs %u Bytes.", shown(header).c_str(), header.unpackedSize));
            return Rar20Decoder::Result::OutOfMemory;
        }
        if (output)
            output->count = source.read(output->data(), header.unpackedSize);
        return Rar20Decoder::Result::Complete;
    }
    if (!decoder_ && !(decoder_ = Rar20Decoder::create())) {
        log_.error("Can't allocate memory for decompression!", "The 1 MiB window could not be allocated.");
        return Rar20Decoder::Result::OutOfMemory;
    }
    bool solidEntry = (header.flags & kSolidEntryFlag) != 0;
    return decoder_->unpack(source, solidEntry, header.unpackedSize, output, log_);
}

bool ArchiveSession::checkOutput(const FileHeader& header)
{
    if (output_.count != header.unpackedSize) {
        log_.error(formatMessage("Entry >%s< has %zu of %u Bytes.", shown(header).c_str(), output_.count,
                                 header.unpackedSize),
                   formatMessage("Its %u packed Bytes end before the entry does.", header.packedSize));
        return false;
    }
    if (!outputIsWhole(header, output_)) {
        std::uint32_t crc = Crc32::of(std::span<const std::uint8_t>(output_.data(), output_.count));
        log_.error("CRC32 error - file couldn't be decompressed correctly!",
                   formatMessage("Entry >%s< (%s, %u packed Bytes): the unpacked data's CRC-32 is %08X, its header "
                                 "says %08X.",
                                 shown(header).c_str(), methodName(header.method).c_str(), header.packedSize, crc,
                                 header.dataCrc));
        return false;
    }
    return true;
}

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
    return ArchiveSession(archivePath, {}, password).take(entryName);
}

int handOver(ExtractionResult result, unsigned char** outData, unsigned long* outSize)
{
    if (outData)
        *outData = result.ok ? result.data.release() : nullptr;
    if (outSize)
        *outSize = result.size;
    return result.ok ? 1 : 0;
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
