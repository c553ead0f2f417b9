#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class SoundDecoder;
}

namespace music_test {

// A tune from tests/platform/data, read whole.
std::vector<unsigned char> readTuneFile(const std::string& name);

double rms(std::span<const std::int16_t> samples);
int peak(std::span<const std::int16_t> samples);

// Every interleaved sample until the decoder ends, at most `maxFrames` frames.
std::vector<std::int16_t> decodeAll(platform::SoundDecoder& decoder, std::size_t maxFrames);

} // namespace music_test
