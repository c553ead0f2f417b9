// The checked picture decoder, and the header reading that sizes a picture first, on any bytes.
#include <cstdint>
#include <string>

#include "media/PictureDecoder.h"
#include "media/PictureHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    readPictureSize({data, size});
    decodePicture({data, size}, 2048, error);
    return 0;
}
