#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "media/NameLibrary.h"
#include "media/PictureDecoder.h"

class Texture {
public:
    Texture(std::string name, std::string file);

    // Decodes the picture in buffer and uploads it; the caller keeps the buffer. Returns false
    // (after its message) when the picture is damaged, too large for the GL, or has neither 3
    // nor 4 channels.
    bool load(const unsigned char* buffer, std::size_t size);
    // The checked decoding load does, without the GL: nullopt (after its message) where load
    // would fail for the picture itself. maxSide is the largest side the GL would take.
    std::optional<DecodedPicture> decode(const unsigned char* buffer, std::size_t size, int maxSide) const;
    // The GL half of load: a new texture object, named glName, of a picture whose rows were
    // already turned bottom first (turnUpsideDown).
    void upload(const DecodedPicture& picture);
    void bind() const;

    std::string name;
    std::string file;
    std::uint32_t glName = 0;
};

using TextureLibrary = NameLibrary<Texture>;

// The largest side a texture of the current GL may have.
int largestTextureSide();
