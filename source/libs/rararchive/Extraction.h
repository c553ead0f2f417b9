#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "libs/rararchive/ArchiveReader.h"
#include "libs/rararchive/DebugLog.h"
#include "libs/rararchive/Rar20Decoder.h"
#include "libs/rararchive/RarFormat.h"

namespace rararchive {

struct ExtractionResult {
    bool ok = false;
    MallocBuffer data;
    std::size_t size = 0;
    std::string error; // why it failed, for tools to show
};

// Extracts one entry; extractFromArchive is this with a C interface. password may be null.
ExtractionResult extractEntry(const std::string& archivePath, const std::string& entryName, const char* password);

// Hands a result over in the manner of extractFromArchive: 1 and the buffer, or 0 and null.
int handOver(ExtractionResult result, unsigned char** outData, unsigned long* outSize);

// Hands out the entries of one archive during one load, reading a solid archive forward at most once
// when the entries are asked for in archive order.
//
// How the data source uses it: when a load starts and data.dat is in use, it builds one reader on
// the archive with the names of every data file the load will read (a name listed twice is asked
// for twice), then answers each file request with take() instead of extractEntry(), and drops the
// reader when the load ends. Each take() gives the same bytes, the same malloc'ed buffer and the
// same debug log lines as extractEntry() for that name.
//
// In a solid archive the decoder keeps its state between requests and continues forward to the
// next entry asked for; entries passed on the way that are still to be asked for are kept until
// they are handed out. An entry that lies behind the point reached and is not kept (asked for out
// of order, more often than listed, or never listed) restarts the decode from the start. Names
// that were not listed still work, at that price. Entries of a non-solid archive are read on their
// own as by extractEntry, and none is kept.
class ArchiveSession {
public:
    struct Statistics {
        std::size_t entriesDecoded = 0; // entries unpacked or read, kept ones included
        std::uint64_t bytesDecoded = 0;
        std::size_t restarts = 0; // reads from the start after the first
        std::size_t entriesHeld = 0; // kept now, waiting to be asked for
        std::uint64_t bytesHeld = 0;
    };

    ArchiveSession(std::string archivePath, const std::vector<std::string>& wantedNames,
                   const char* password = nullptr);
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    ExtractionResult take(const std::string& entryName);
    // take() with the C interface of extractFromArchive.
    int take(unsigned char** outData, unsigned long* outSize, const char* entryName);

    const Statistics& statistics() const { return statistics_; }

private:
    struct HeldEntry {
        MallocBuffer data;
        std::size_t size = 0;
    };
    enum class Role { Passed, Held, Wanted };

    bool find(const std::string& canonical);
    bool restart();
    bool walkTo(const std::string& canonical);
    Role roleOf(const FileHeader& header, const std::string& canonical, const std::string& wanted,
                bool firstOfName) const;
    bool processEntry(const FileHeader& header, Role role);
    bool acceptsEntry(const FileHeader& header, bool wanted);
    Rar20Decoder::Result decodeEntry(const FileHeader& header, OutputBuffer* output);
    bool checkOutput(const FileHeader& header);
    bool keepPassedEntry(const FileHeader& header);
    void hold(const std::string& canonical, HeldEntry entry);
    void dropHeld(std::map<std::string, HeldEntry>::iterator held);
    std::size_t requestsToCome(const std::string& canonical) const;
    void countRequest(const std::string& canonical);

    std::string archivePath_;
    bool passwordGiven_;
    std::map<std::string, std::size_t> stillWanted_; // canonical name -> requests to come
    std::map<std::string, HeldEntry> held_;
    std::set<std::string> passedNames_; // canonical names the decode has gone past

    DebugLog log_;
    ArchiveReader reader_{log_};
    std::unique_ptr<Rar20Decoder> decoder_;
    bool opened_ = false;
    bool usable_ = false; // the reader stands at a block boundary with the decoder state that belongs there
    OutputBuffer output_;
    Statistics statistics_;
};

// Stored names match regardless of letter case and of the kind of separator ('/', '\\' or '_').
bool namesMatch(std::string_view stored, std::string_view wanted);
// The form in which names are compared: upper case, every separator an underscore.
std::string canonicalName(std::string_view name);

struct ListResult {
    bool ok = false;
    std::vector<FileHeader> entries;
    std::string error;
};

// The file headers of an archive, in order; sub-blocks and other blocks are passed over.
ListResult listArchive(const std::string& archivePath);

} // namespace rararchive
