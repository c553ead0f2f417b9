#include "libs/rararchive/AudioPredictor.h"

#include <algorithm>
#include <cstdlib>

namespace rararchive {
namespace {

constexpr int kWeightLimit = 16;
constexpr std::uint32_t kAdaptPeriodMask = 31;

// Raising stops at 16, while lowering is allowed from -16, so a weight ends up between -17 and 16.
void nudge(int& weight, bool raise)
{
    if (raise && weight < kWeightLimit)
        ++weight;
    else if (!raise && weight >= -kWeightLimit)
        --weight;
}

} // namespace

std::uint8_t AudioPredictor::predict(Channel& v)
{
    ++v.count;
    v.h4 = v.h3;
    v.h3 = v.h2;
    v.h2 = v.lastDiff - v.h1;
    v.h1 = v.lastDiff;
    // The last byte counts eight times, and the weighted history terms are added; the shift by 3
    // undoes that factor, and the cast keeps the low 8 bits.
    int sum = 8 * v.lastByte + v.w1 * v.h1 + v.w2 * v.h2 + v.w3 * v.h3 + v.w4 * v.h4 + v.w5 * sharedDelta_;
    return static_cast<std::uint8_t>(sum >> 3);
}

void AudioPredictor::learn(Channel& v, std::uint8_t delta, std::uint8_t value)
{
    int d = static_cast<std::int8_t>(delta) * 8;
    const std::array<int, 5> history{v.h1, v.h2, v.h3, v.h4, sharedDelta_};
    // errorSum[0] measures the plain delta. For each of the five history terms, errorSum[2i+1]
    // adds |d - h| and errorSum[2i+2] adds |d + h|.
    v.errorSum[0] += std::abs(d);
    for (std::size_t i = 0; i < history.size(); ++i) {
        v.errorSum[2 * i + 1] += std::abs(d - history[i]);
        v.errorSum[2 * i + 2] += std::abs(d + history[i]);
    }
    // sharedDelta_ is shared by all channels, so the last difference of whichever channel was
    // coded last feeds the next prediction of any channel.
    v.lastDiff = sharedDelta_ = static_cast<std::int8_t>(static_cast<std::uint8_t>(value - v.lastByte));
    v.lastByte = value;
    // count is raised in predict, so weights adapt on each channel's 32nd, 64th and later bytes.
    if ((v.count & kAdaptPeriodMask) == 0)
        adaptWeights(v);
}

void AudioPredictor::adaptWeights(Channel& v)
{
    auto smallest = std::min_element(v.errorSum.begin(), v.errorSum.end());
    auto index = static_cast<int>(smallest - v.errorSum.begin());
    v.errorSum.fill(0);
    // When the plain delta has the smallest error, no weight changes.
    if (index == 0)
        return;
    std::array<int*, 5> weights{&v.w1, &v.w2, &v.w3, &v.w4, &v.w5};
    // An odd sum won: its weight goes down; an even one: up.
    nudge(*weights[(index - 1) / 2], index % 2 == 0);
}

std::uint8_t AudioPredictor::decode(unsigned channel, std::uint8_t delta)
{
    Channel& v = channels_[channel];
    // decode and encode mirror each other, with value = prediction - delta and delta = prediction
    // - value. Both learn from the same pair, so encoder and decoder states stay equal.
    auto value = static_cast<std::uint8_t>(predict(v) - delta);
    learn(v, delta, value);
    return value;
}

std::uint8_t AudioPredictor::encode(unsigned channel, std::uint8_t value)
{
    Channel& v = channels_[channel];
    auto delta = static_cast<std::uint8_t>(predict(v) - value);
    learn(v, delta, value);
    return delta;
}

} // namespace rararchive
