#pragma once

#include <array>
#include <cstdint>

#include "libs/rararchive/RarCodes.h"

namespace rararchive {

// Adaptive linear prediction of up to four interleaved byte channels (16-bit PCM, RGB pixels):
// audio blocks code only the difference between the prediction and the real byte.
class AudioPredictor {
public:
    struct Channel {
        int w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0;
        int h1 = 0, h2 = 0, h3 = 0, h4 = 0;
        int lastDiff = 0;
        std::array<int, 11> errorSum{};
        std::uint32_t count = 0;
        int lastByte = 0;
    };

    // The byte that delta d stands for in the given channel; learns from it.
    std::uint8_t decode(unsigned channel, std::uint8_t delta);
    // The delta that stands for byte value in the given channel; learns from it.
    std::uint8_t encode(unsigned channel, std::uint8_t value);

    void reset() { *this = AudioPredictor(); }

private:
    std::uint8_t predict(Channel& v);
    void learn(Channel& v, std::uint8_t delta, std::uint8_t value);
    static void adaptWeights(Channel& v);

    std::array<Channel, kMaxChannels> channels_{};
    int sharedDelta_ = 0;
};

} // namespace rararchive
