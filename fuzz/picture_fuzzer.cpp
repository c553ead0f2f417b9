// The checked picture decoder on any bytes.
#include <cstdint>
#include <string>

#include "media/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    decodePicture({data, size}, 2048, error);
    return 0;
}
