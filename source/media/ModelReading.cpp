#include "media/ModelReading.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/ModelFileCheck.h"
#include "platform/IsolatedRun.h"

namespace {

constexpr int ModelReadCpuSeconds = 5;

struct MemoryInput {
    std::span<const std::uint8_t> bytes;
    long at = 0;
};

Lib3dsBool memoryError(void*)
{
    return LIB3DS_FALSE;
}

long memorySeek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* input = static_cast<MemoryInput*>(self);
    const long size = static_cast<long>(input->bytes.size());
    const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? input->at : size;
    input->at = std::clamp(base + offset, 0L, size);
    return 0;
}

long memoryTell(void* self)
{
    return static_cast<MemoryInput*>(self)->at;
}

std::size_t memoryRead(void* self, void* buffer, std::size_t size)
{
    auto* input = static_cast<MemoryInput*>(self);
    const std::size_t count = std::min(size, input->bytes.size() - static_cast<std::size_t>(input->at));
    std::memcpy(buffer, input->bytes.data() + input->at, count);
    input->at += static_cast<long>(count);
    return count;
}

std::size_t noWrite(void*, const void*, std::size_t)
{
    return 0;
}

Lib3dsFile* readWithLib3ds(std::span<const std::uint8_t> bytes)
{
    MemoryInput input{bytes, 0};
    Lib3dsIo* io = lib3ds_io_new(&input, memoryError, memorySeek, memoryTell, memoryRead, noWrite);
    Lib3dsFile* model = lib3ds_file_new();
    const bool read = io != nullptr && model != nullptr && lib3ds_file_read(model, io);
    if (io != nullptr) {
        lib3ds_io_free(io);
    }
    if (!read && model != nullptr) {
        lib3ds_file_free(model);
        model = nullptr;
    }
    return model;
}

// lib3ds keeps global state that a read it gives up on leaves unbalanced (its chunk trace grows
// until a later read overflows it), and not every fault of it can be ruled out by the walk: so
// a file is read here only after a child has read it whole.
bool readWhole(std::span<const std::uint8_t> bytes, int, int, std::string& reason)
{
    Lib3dsFile* model = readWithLib3ds(bytes);
    if (model == nullptr) {
        reason = "not a 3DS file lib3ds can read";
        return false;
    }
    lib3ds_file_free(model);
    return true;
}

bool readsInChild(std::span<const std::uint8_t> bytes, std::string& error)
{
    std::vector<char> output;
    // A model reads in milliseconds: whatever takes seconds is lib3ds going round in circles.
    return platform::runIsolated({readWhole, bytes, 0}, 4096, output, error, "lib3ds said too much",
                                 ModelReadCpuSeconds);
}

} // namespace

Lib3dsFile* loadModelBytes(std::span<const std::uint8_t> bytes, std::string& error)
{
    if (!checkModelBytes(bytes, error) || !readsInChild(bytes, error)) {
        return nullptr;
    }
    Lib3dsFile* model = readWithLib3ds(bytes);
    if (model == nullptr) {
        error = "not a 3DS file lib3ds can read";
        return nullptr;
    }
    if (!checkLoadedModel(*model, error)) {
        lib3ds_file_free(model);
        return nullptr;
    }
    return model;
}
