#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/NameLibrary.h"

class Texture {
public:
    Texture(std::string name, std::string file);

    // Decodes the image in buffer with DevIL and uploads it; the caller keeps the buffer.
    // Returns false (after its message) when the image has neither 3 nor 4 channels.
    bool load(const unsigned char* buffer, std::size_t size);
    void bind() const;

    std::string name;
    std::string file;
    std::uint32_t glName = 0;
};

using TextureLibrary = NameLibrary<Texture>;
