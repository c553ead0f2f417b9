/*
 * Helpers for music tests: readTuneFile loads a tune's bytes from the tests/platform/data folder
 * under DEMOPLAYER_SOURCE_DIR, decodeAll pulls interleaved 16-bit samples from a SoundDecoder in
 * chunks, and rms and peak measure the loudness of what came out.
 */
#include "support/MusicTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/SoundDecoder.h"

namespace music_test {

std::vector<unsigned char> readTuneFile(const std::string& name) {
    const std::string path = std::string(DEMOPLAYER_SOURCE_DIR) + "/tests/platform/data/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the test tune " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double rms(std::span<const std::int16_t> samples) {
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::int16_t sample : samples) {
        // Squares are summed in double so large samples cannot overflow; e.g. {3, -4} gives
        // sqrt(25 / 2) ≈ 3.54.
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

int peak(std::span<const std::int16_t> samples) {
    int largest = 0;
    for (std::int16_t sample : samples) {
        // Widening to int before abs lets -32768 give 32768, which int16 cannot hold.
        largest = std::max(largest, std::abs(static_cast<int>(sample)));
    }
    return largest;
}

std::vector<std::int16_t> decodeAll(platform::SoundDecoder& decoder, std::size_t maxFrames) {
    const auto channels = static_cast<std::size_t>(decoder.format().channels);
    constexpr std::size_t chunkFrames = 4096;
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
    while (frames < maxFrames) {
        const std::size_t wanted = std::min(chunkFrames, maxFrames - frames);
        // The buffer grows before each read so the decoder writes just after the frames already
        // held; e.g. maxFrames 10000 reads 4096, 4096, then 1808.
        samples.resize((frames + wanted) * channels);
        const std::size_t got = decoder.read(samples.data() + frames * channels, wanted);
        frames += got;
        // A short read means the decoder has ended.
        if (got < wanted) {
            break;
        }
    }
    // Trims the room a short read left unused.
    samples.resize(frames * channels);
    return samples;
}

} // namespace music_test
