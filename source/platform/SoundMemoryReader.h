#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/SoundDecoder.h"

namespace platform {

// A read cursor over a tune in memory, with the read/seek/tell that the stream
// decoders' I/O callbacks expect.
class SoundMemoryReader {
public:
    explicit SoundMemoryReader(SoundBytes bytes) : bytes(bytes) {}

    std::size_t read(void* out, std::size_t count) {
        const std::size_t available = bytes.size() - position;
        const std::size_t taken = std::min(count, available);
        if (taken > 0) {
            std::memcpy(out, bytes.data() + position, taken);
        }
        position += taken;
        return taken;
    }

    // Returns the new position, or -1 for a target outside the buffer.
    std::int64_t seek(std::int64_t offset, int whence) {
        std::int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<std::int64_t>(position);
        } else if (whence == SEEK_END) {
            base = static_cast<std::int64_t>(bytes.size());
        } else if (whence != SEEK_SET) {
            return -1;
        }
        const std::int64_t target = base + offset;
        if (target < 0 || target > static_cast<std::int64_t>(bytes.size())) {
            return -1;
        }
        position = static_cast<std::size_t>(target);
        return target;
    }

    std::int64_t tell() const { return static_cast<std::int64_t>(position); }

private:
    SoundBytes bytes;
    std::size_t position = 0;
};

} // namespace platform
