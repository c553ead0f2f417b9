/*
 * Plays a tune either through an output device or offline, where the caller pulls PCM and sets the
 * time. A Tune owns a decoder (null for silence), a clock and, when live, an output whose callback
 * mixes under the Tune's mutex from the device thread; offline, readPcm calls the same mix. mix
 * fills the buffer, scales it by the volume and tells the clock which millisecond the chunk starts
 * at. play() must come first, since resume() does nothing before it, and useOfflineClock switches
 * a live tune to offline for good.
 */
#include "platform/Tune.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/IsolatedDecoding.h"

namespace platform {
namespace {

// Streams mix at 44100 Hz, modules at 32000 Hz.
constexpr int streamRate = 44100;
constexpr int moduleRate = 32000;
constexpr int fullVolume = 255;

} // namespace

int Tune::mixRate(TuneKind kind) {
    return kind == TuneKind::Stream ? streamRate : moduleRate;
}

std::unique_ptr<Tune> Tune::open(SoundBytes bytes, TuneKind kind, const TuneSetup& setup,
                                 std::string& error) {
    const int rate = mixRate(kind);
    // Both decoded in a child first: a damaged tune must not take the player down.
    auto decoder = kind == TuneKind::Stream ? decodeStreamIsolated(bytes, rate, error)
                   : moduleSurvivesDecoding(bytes, rate, error) ? openModuleDecoder(bytes, rate, true, error)
                                                                : nullptr;
    if (!decoder) {
        return nullptr;
    }
    // The clock is attached only after construction, so that the device callback can never see a
    // Tune without one.
    std::unique_ptr<Tune> tune(new Tune(std::move(decoder), kind));
    tune->attachClock(setup);
    return tune;
}

std::unique_ptr<Tune> Tune::silence(TuneKind kind, const TuneSetup& setup) {
    // A null decoder makes mix write only zeros.
    std::unique_ptr<Tune> tune(new Tune(nullptr, kind));
    if (setup.offline) {
        tune->attachClock(setup);
    } else {
        // Nothing to hear, so no device to wait for.
        tune->clock = std::make_unique<SilentClock>(setup.now);
    }
    return tune;
}

Tune::Tune(std::unique_ptr<SoundDecoder> decoder, TuneKind kind)
    : decoder(std::move(decoder)), mixRate_(mixRate(kind)) {}

Tune::~Tune() {
    // The output goes first so its callback, which uses `this` and the mutex, has stopped before
    // the other members are destroyed.
    output.reset();
}

void Tune::attachClock(const TuneSetup& setup) {
    offline = setup.offline;
    if (offline) {
        clock = std::make_unique<OfflineClock>();
        return;
    }
    // The clock is in place before the device can call back.
    clock = std::make_unique<DeviceClock>(setup.now);
    std::string reason;
    // The callback captures `this` and takes the mutex, so it never mixes during play, seek or a
    // volume change.
    output = setup.openOutput(mixRate_, [this](std::int16_t* out, std::size_t frames) {
        std::lock_guard lock(mutex);
        mix(out, frames);
    }, reason);
    if (!output) {
        std::fprintf(stderr, "No audio device was found (%s): the music plays silently.\n",
                     reason.c_str());
        // Without a device, the wall clock keeps the time as if the tune were sounding.
        clock = std::make_unique<SilentClock>(setup.now);
    }
}

void Tune::play() {
    std::lock_guard lock(mutex);
    if (decoder) {
        // Play always restarts from the first frame.
        decoder->seek(0);
    }
    nextFrame = 0;
    started = true;
    running = true;
    clock->jumpTo(0.0);
    clock->setRunning(true);
}

void Tune::pause() {
    std::lock_guard lock(mutex);
    running = false;
    clock->setRunning(false);
}

void Tune::resume() {
    std::lock_guard lock(mutex);
    // Resume before any play does nothing.
    if (!started) {
        return;
    }
    running = true;
    clock->setRunning(true);
}

void Tune::seek(std::uint32_t milliseconds) {
    std::lock_guard lock(mutex);
    // Milliseconds to frames, rounded down: 1500 ms at 44100 Hz is frame 66150.
    const auto frame = static_cast<std::int64_t>(milliseconds) * mixRate_ / 1000;
    if (decoder) {
        decoder->seek(static_cast<std::uint64_t>(frame));
    }
    nextFrame = frame;
    clock->jumpTo(milliseconds);
}

std::uint32_t Tune::time() {
    // The clock's own lock covers what the output thread feeds it.
    const double position = std::floor(clock->position());
    return static_cast<std::uint32_t>(
        std::clamp(position, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

int Tune::volume() const {
    std::lock_guard lock(mutex);
    return volume_;
}

void Tune::setVolume(std::int64_t volume) {
    std::lock_guard lock(mutex);
    // Any volume is clamped into 0 to 255.
    volume_ = static_cast<int>(std::clamp<std::int64_t>(volume, 0, fullVolume));
}

void Tune::useOfflineClock() {
    if (offline) {
        return;
    }
    // Without the lock: closing waits for a callback that may be waiting for it.
    output.reset();
    std::lock_guard lock(mutex);
    offline = true;
    // The offline clock starts where the device clock had reached.
    clock = std::make_unique<OfflineClock>(clock->position());
}

void Tune::setOfflineTime(std::uint32_t milliseconds) {
    std::lock_guard lock(mutex);
    if (offline) {
        clock->jumpTo(milliseconds);
    }
}

std::size_t Tune::readPcm(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(mutex);
    if (!offline) {
        // While a device is pulling the mix, readPcm returns no frames.
        return 0;
    }
    mix(out, frames);
    return frames;
}

void Tune::mix(std::int16_t* out, std::size_t frames) {
    const std::size_t samples = frames * 2;
    if (!running) {
        std::fill_n(out, samples, std::int16_t{0});
        return;
    }
    // A short read at the tune's end is padded with silence.
    const std::size_t decoded = decoder ? decoder->read(out, frames) : 0;
    std::fill(out + decoded * 2, out + samples, std::int16_t{0});
    applyVolume(out, decoded * 2);
    // nextFrame advances by every requested frame, padding included, so the clock keeps moving
    // past the tune's end; at 32000 Hz, frame 32000 starts at 1000 ms.
    clock->chunkStarted(millisecondsAt(nextFrame));
    nextFrame += static_cast<std::int64_t>(frames);
}

void Tune::applyVolume(std::int16_t* samples, std::size_t count) const {
    if (volume_ == fullVolume) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Integer scaling rounds toward zero: volume 128 turns 1000 into 501.
        samples[i] = static_cast<std::int16_t>(samples[i] * volume_ / fullVolume);
    }
}

double Tune::millisecondsAt(std::int64_t frame) const {
    return static_cast<double>(frame) * 1000.0 / mixRate_;
}

} // namespace platform
