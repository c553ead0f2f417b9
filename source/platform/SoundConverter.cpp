/*
 * Turns a decoder's output into stereo at another rate, by wrapping it in a resampler that pulls
 * source frames into a sliding window and draws each output frame from four neighbouring source
 * frames with Catmull-Rom interpolation. Output frame n maps to source position origin + n *
 * source rate / target rate, computed in integers, so the fraction never accumulates error.
 * convertSound either passes a decoder through unchanged, refuses formats the resampler cannot
 * handle, or wraps it. Seeking resets the window and restarts the count from a new origin.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/SoundDecoder.h"

namespace platform {
namespace {

// The window holds this many frames plus the neighbours the interpolation needs, for each source
// channel; each refill reads at most the free room.
constexpr std::size_t feedFrames = 1024;
// Interpolation looks one frame back and two ahead.
constexpr std::int64_t framesBehind = 1;
constexpr std::int64_t framesAhead = 2;
constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();

std::int16_t toSample(double value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// Four-point Catmull-Rom between p1 (x = 0) and p2 (x = 1).
double interpolate(double p0, double p1, double p2, double p3, double x) {
    return p1 + 0.5 * x *
                    (p2 - p0 +
                     x * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + x * (3.0 * (p1 - p2) + p3 - p0)));
}

// Mono or stereo at any rate in, stereo at the target rate out. Positions are
// kept as exact frame counts so that long tunes do not drift.
class ResampledDecoder final : public SoundDecoder {
public:
    ResampledDecoder(std::unique_ptr<SoundDecoder> source, int rate)
        : source(std::move(source)), from(this->source->format()), rate(rate),
          window((feedFrames + framesBehind + framesAhead) * static_cast<std::size_t>(from.channels)) {}

    SoundFormat format() const override { return {rate, 2}; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        std::size_t done = 0;
        for (; done < frames; ++done) {
            // Example: 32000 Hz in, 44100 Hz out, produced 3: step 96000 gives frame origin + 2
            // and x = 7800 / 44100, about 0.177.
            const std::int64_t step = produced * from.rate;
            const std::int64_t frame = origin + step / rate;
            // The fetch runs before the end check, because sourceEnd is only learned when a read
            // comes up short.
            fetchUpTo(frame + framesAhead);
            // Output stops at the first output frame whose source frame lies past the last one
            // read.
            if (frame >= sourceEnd) {
                break;
            }
            const double x = static_cast<double>(step % rate) / rate;
            for (int channel = 0; channel < 2; ++channel) {
                // For a mono source, sample() reads column 0 for both channels, so left and right
                // are equal.
                out[done * 2 + static_cast<std::size_t>(channel)] = toSample(interpolate(
                    sample(frame - 1, channel), sample(frame, channel), sample(frame + 1, channel),
                    sample(frame + 2, channel), x));
            }
            ++produced;
        }
        return done;
    }

    void seek(std::uint64_t frame) override {
        // Output frame to source frame, rounded down: output frame 44100 at 44100 Hz from a 32000
        // Hz source gives origin 32000.
        origin = static_cast<std::int64_t>(frame * static_cast<std::uint64_t>(from.rate) /
                                           static_cast<std::uint64_t>(rate));
        source->seek(static_cast<std::uint64_t>(origin));
        // Counting restarts at zero so positions stay exact relative to the new origin.
        produced = 0;
        windowStart = origin;
        windowFrames = 0;
        // A seek back from the end makes more of the source readable again.
        sourceEnd = noEnd;
    }

private:
    // Reads on until `last` is in the window or the source has ended.
    void fetchUpTo(std::int64_t last) {
        while (sourceEnd == noEnd && windowStart + static_cast<std::int64_t>(windowFrames) <= last) {
            // Keeps frame - 1, the earliest neighbour the interpolation needs, since last is frame
            // + 2.
            dropFramesBefore(last - framesAhead - framesBehind);
            const std::size_t room = window.size() / channels() - windowFrames;
            const std::size_t got = source->read(window.data() + windowFrames * channels(), room);
            windowFrames += got;
            // A short read means the source has ended, so sourceEnd is one past the last frame it
            // gave.
            if (got < room) {
                sourceEnd = windowStart + static_cast<std::int64_t>(windowFrames);
            }
        }
    }

    void dropFramesBefore(std::int64_t first) {
        // A first frame before the window drops nothing; one past it drops everything held.
        const auto dropped = static_cast<std::size_t>(
            std::clamp<std::int64_t>(first - windowStart, 0, static_cast<std::int64_t>(windowFrames)));
        if (dropped == 0) {
            return;
        }
        windowFrames -= dropped;
        std::memmove(window.data(), window.data() + dropped * channels(),
                     windowFrames * channels() * sizeof(std::int16_t));
        windowStart += static_cast<std::int64_t>(dropped);
    }

    // Frames before the start or past the end repeat the edge frame.
    double sample(std::int64_t frame, int channel) const {
        const std::int64_t lastHeld = windowStart + static_cast<std::int64_t>(windowFrames) - 1;
        // The max keeps the bounds in order for std::clamp when the window holds no frames.
        const std::int64_t held = std::clamp(frame, windowStart, std::max(windowStart, lastHeld));
        const std::size_t column = static_cast<std::size_t>(std::min(channel, from.channels - 1));
        return window[static_cast<std::size_t>(held - windowStart) * channels() + column];
    }

    std::size_t channels() const { return static_cast<std::size_t>(from.channels); }

    std::unique_ptr<SoundDecoder> source;
    SoundFormat from;
    int rate;
    std::vector<std::int16_t> window;
    std::int64_t windowStart = 0;
    std::size_t windowFrames = 0;
    std::int64_t sourceEnd = noEnd;
    // Output frame 0 sits on source frame `origin`.
    std::int64_t origin = 0;
    // Output frames produced since the last seek.
    std::int64_t produced = 0;
};

} // namespace

std::unique_ptr<SoundDecoder> convertSound(std::unique_ptr<SoundDecoder> decoder, SoundFormat target,
                                           std::string& error) {
    const SoundFormat source = decoder->format();
    // Matching formats pass through untouched, whatever their channel count.
    if (source.rate == target.rate && source.channels == target.channels) {
        return decoder;
    }
    // Only mono or stereo sources at a positive rate, converted to stereo at a positive rate, can
    // be resampled; anything else fills `error` and returns null.
    if (source.rate <= 0 || source.channels < 1 || source.channels > 2 || target.rate <= 0 ||
        target.channels != 2) {
        error = "cannot play " + std::to_string(source.channels) + " channels at " +
                std::to_string(source.rate) + " Hz as " + std::to_string(target.channels) +
                " channels at " + std::to_string(target.rate) + " Hz";
        return nullptr;
    }
    return std::make_unique<ResampledDecoder>(std::move(decoder), target.rate);
}

} // namespace platform
