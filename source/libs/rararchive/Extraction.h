#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libs/rararchive/RarFormat.h"

namespace rararchive {

struct FreeDeleter {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
// The entry's bytes come from malloc so that C callers can release them with free.
using MallocBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

struct ExtractionResult {
    bool ok = false;
    MallocBuffer data;
    std::size_t size = 0;
    std::string error; // why it failed, for tools to show
};

// Extracts one entry; extractFromArchive is this with a C interface. password may be null.
ExtractionResult extractEntry(const std::string& archivePath, const std::string& entryName, const char* password);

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
