/*
 * Walks an Ogg stream page by page, sizing each from its 27-byte header and segment table, and
 * reports a cut when a header, table or body runs past the end, or when the last whole page lacks
 * the end-of-stream flag.
 */
#include "platform/OggPages.h"

#include <string_view>

namespace platform {

std::string oggTruncation(const unsigned char* bytes, std::size_t size)
{
    constexpr std::size_t headerSize = 27;
    constexpr unsigned char endOfStream = 0x04;
    if (size < headerSize || std::string_view(reinterpret_cast<const char*>(bytes), 4) != "OggS") {
        return "";
    }
    std::size_t page = 0;
    unsigned char lastFlags = 0;
    while (page < size) {
        if (size - page < headerSize) {
            return "its last page is cut short";
        }
        const std::size_t segments = bytes[page + 26];
        if (size - page - headerSize < segments) {
            return "its last page is cut short";
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += bytes[page + headerSize + i];
        }
        // A page of 2 segments of 255 and 10 bytes spans 27 + 2 + 265 = 294 bytes.
        const std::size_t pageSize = headerSize + segments + body;
        if (size - page < pageSize) {
            return "its last page is cut short";
        }
        lastFlags = bytes[page + 5];
        page += pageSize;
    }
    return (lastFlags & endOfStream) != 0 ? "" : "it ends without its end-of-stream page";
}

} // namespace platform
