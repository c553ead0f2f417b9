// The Ogg Vorbis and MP3 stream decoders on any bytes, read for at most a second of sound: what
// the decoding child does with a tune before the player sees it, and the page walk that tells
// a cut-short Ogg stream.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/OggPages.h"
#include "platform/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::oggTruncation(data, size);
    std::string error;
    auto decoder = platform::openStreamDecoder({data, size}, 44100, error);
    if (decoder) {
        std::vector<std::int16_t> block(4096 * 2);
        for (int i = 0; i < 11 && decoder->read(block.data(), 4096) == 4096; ++i) {
        }
    }
    return 0;
}
