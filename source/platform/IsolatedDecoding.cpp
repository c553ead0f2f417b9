#include "platform/IsolatedDecoding.h"

#include "platform/IsolatedRun.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {
namespace {
// Half an hour of 44.1 kHz stereo: no demo's tune comes near it.
constexpr std::size_t longestTuneFrames = std::size_t{30} * 60 * 44100;
constexpr const char* tooLongTune = "the tune is longer than 30 minutes";

// Decoded PCM held whole: stereo 16-bit frames.
class PcmDecoder final : public SoundDecoder {
public:
    PcmDecoder(std::vector<std::int16_t> samples, int rate) : samples(std::move(samples)), rate(rate) {}

    SoundFormat format() const override { return {rate, 2}; }
    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t count = std::min(frames, samples.size() / 2 - position);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(position * 2), count * 2, out);
        position += count;
        return count;
    }
    void seek(std::uint64_t frame) override
    {
        position = static_cast<std::size_t>(std::min<std::uint64_t>(frame, samples.size() / 2));
    }

private:
    std::vector<std::int16_t> samples;
    int rate;
    std::size_t position = 0;
};

// Reads the decoder to its end, handing each block to `deliver`. The block that makes the tune
// too long is delivered too: the output then passes its limit, and the reason that follows it
// is not taken for the end of the sound.
bool drain(SoundDecoder& decoder, const std::function<bool(const std::int16_t*, std::size_t)>& deliver,
           std::string& reason)
{
    std::vector<std::int16_t> block(4096 * 2);
    std::size_t total = 0;
    for (;;) {
        const std::size_t frames = decoder.read(block.data(), block.size() / 2);
        total += frames;
        if (frames == 0) {
            return true;
        }
        if (!deliver(block.data(), frames)) {
            return false;
        }
        if (total > longestTuneFrames) {
            reason = tooLongTune;
            return false;
        }
    }
}

// In the child: the stream decoded whole, written out as it comes.
bool decodeStreamTo(std::span<const std::uint8_t> bytes, int rate, int out, std::string& reason)
{
    auto decoder = openStreamDecoder(bytes, rate, reason);
    return decoder && drain(*decoder, [out](const std::int16_t* samples, std::size_t frames) {
        return writeAll(out, samples, frames * 2 * sizeof(std::int16_t));
    }, reason);
}

// In the child: the module's song played once through, nothing written.
bool playModuleThrough(std::span<const std::uint8_t> bytes, int rate, int, std::string& reason)
{
    auto decoder = openModuleDecoder(bytes, rate, false, reason);
    return decoder && drain(*decoder, [](const std::int16_t*, std::size_t) { return true; }, reason);
}

} // namespace

std::unique_ptr<SoundDecoder> decodeStreamIsolated(SoundBytes bytes, int rate, std::string& error)
{
    std::vector<char> output;
    if (!runIsolated({decodeStreamTo, bytes, rate}, longestTuneFrames * 2 * sizeof(std::int16_t), output, error,
                     tooLongTune)) {
        return nullptr;
    }
    // Headers that open but no audio behind them: playing it would be silence without a word.
    if (output.size() < 2 * sizeof(std::int16_t)) {
        error = "it decodes to no sound: its audio is damaged or missing";
        return nullptr;
    }
    std::vector<std::int16_t> samples(output.size() / sizeof(std::int16_t) / 2 * 2);
    std::memcpy(samples.data(), output.data(), samples.size() * sizeof(std::int16_t));
    return std::make_unique<PcmDecoder>(std::move(samples), rate);
}

bool moduleSurvivesDecoding(SoundBytes bytes, int rate, std::string& error)
{
    std::vector<char> output;
    return runIsolated({playModuleThrough, bytes, rate}, 4096, output, error, tooLongTune);
}

} // namespace platform
