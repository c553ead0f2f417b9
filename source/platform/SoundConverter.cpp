#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/SoundDecoder.h"

namespace platform {
namespace {

constexpr std::size_t feedFrames = 1024;
constexpr int maxChannels = 8;

struct StreamDeleter {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};
using StreamPointer = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

std::size_t frameBytes(SoundFormat format) {
    return sizeof(std::int16_t) * static_cast<std::size_t>(format.channels);
}

class ConvertedDecoder final : public SoundDecoder {
public:
    ConvertedDecoder(std::unique_ptr<SoundDecoder> source, StreamPointer stream, SoundFormat target)
        : source(std::move(source)), stream(std::move(stream)), target(target),
          feed(feedFrames * static_cast<std::size_t>(this->source->format().channels)) {}

    SoundFormat format() const override { return target; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t wanted = frames * frameBytes(target);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t got = 0;
        while (got < wanted) {
            const int taken = SDL_AudioStreamGet(stream.get(), bytes + got, static_cast<int>(wanted - got));
            if (taken < 0) {
                break;
            }
            got += static_cast<std::size_t>(taken);
            if (got < wanted && !feedMore()) {
                break;
            }
        }
        return got / frameBytes(target);
    }

    void seek(std::uint64_t frame) override {
        const auto sourceRate = static_cast<std::uint64_t>(source->format().rate);
        source->seek(frame * sourceRate / static_cast<std::uint64_t>(target.rate));
        SDL_AudioStreamClear(stream.get());
        flushed = false;
    }

private:
    // False once the source has ended and everything it gave has been drained.
    bool feedMore() {
        if (flushed) {
            return false;
        }
        const std::size_t frames = source->read(feed.data(), feedFrames);
        if (frames > 0) {
            SDL_AudioStreamPut(stream.get(), feed.data(),
                               static_cast<int>(frames * frameBytes(source->format())));
        }
        if (frames < feedFrames) {
            SDL_AudioStreamFlush(stream.get());
            flushed = true;
        }
        return true;
    }

    std::unique_ptr<SoundDecoder> source;
    StreamPointer stream;
    SoundFormat target;
    std::vector<std::int16_t> feed;
    bool flushed = false;
};

bool convertible(SoundFormat format) {
    return format.rate > 0 && format.channels > 0 && format.channels <= maxChannels;
}

} // namespace

std::unique_ptr<SoundDecoder> convertSound(std::unique_ptr<SoundDecoder> decoder, SoundFormat target,
                                           std::string& error) {
    const SoundFormat source = decoder->format();
    if (source.rate == target.rate && source.channels == target.channels) {
        return decoder;
    }
    if (!convertible(source) || !convertible(target)) {
        error = "cannot convert " + std::to_string(source.channels) + " channels at " +
                std::to_string(source.rate) + " Hz";
        return nullptr;
    }
    StreamPointer stream(SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(source.channels), source.rate,
                                            AUDIO_S16SYS, static_cast<Uint8>(target.channels), target.rate));
    if (!stream) {
        error = std::string("cannot convert the sound: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<ConvertedDecoder>(std::move(decoder), std::move(stream), target);
}

} // namespace platform
