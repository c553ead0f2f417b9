#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/SoundClock.h"
#include "platform/SoundDecoder.h"
#include "platform/SoundDevice.h"

namespace platform {

enum class TuneKind { Module, Stream };

using SoundOutputOpener =
    std::function<std::unique_ptr<SoundOutput>(int rate, SoundOutput::Fill fill, std::string& error)>;

struct TuneSetup {
    // Capture mode: no output; the caller sets the clock and pulls the PCM.
    bool offline = false;
    // Time source of the live clocks.
    SoundNow now = steadyNow;
    SoundOutputOpener openOutput = openSoundDevice;
};

// One tune being played from memory, and its clock. The output mixes it on its
// own thread; every operation here belongs to the main thread and is safe against it.
class Tune {
public:
    static int mixRate(TuneKind kind);

    // Null, with the reason in `error`, when no decoder accepts the bytes, which
    // stay the caller's. Without an output device the tune runs on a silent clock.
    static std::unique_ptr<Tune> open(SoundBytes bytes, TuneKind kind, const TuneSetup& setup,
                                      std::string& error);
    // Nothing to hear, but a clock that behaves like a tune's.
    static std::unique_ptr<Tune> silence(TuneKind kind, const TuneSetup& setup);

    ~Tune();
    Tune(const Tune&) = delete;
    Tune& operator=(const Tune&) = delete;

    // From the beginning, unpaused.
    void play();
    void pause();
    // Only a tune that was played resumes.
    void resume();
    void seek(std::uint32_t milliseconds);
    std::uint32_t time();

    int volume() const;
    // Held to 0 (silence) .. 255 (full).
    void setVolume(std::int64_t volume);

    int rate() const { return mixRate_; }
    bool hasOutput() const { return output != nullptr; }

    // Drops the output; from now on the clock is whatever setOfflineTime says.
    void useOfflineClock();
    void setOfflineTime(std::uint32_t milliseconds);
    // Offline only: the next `frames` stereo frames, as the output would have had
    // them. Returns the frames written (0 when live).
    std::size_t readPcm(std::int16_t* out, std::size_t frames);

private:
    Tune(std::unique_ptr<SoundDecoder> decoder, TuneKind kind);
    void attachClock(const TuneSetup& setup);
    // Called with the lock held.
    void mix(std::int16_t* out, std::size_t frames);
    void applyVolume(std::int16_t* samples, std::size_t count) const;
    double millisecondsAt(std::int64_t frame) const;

    mutable std::mutex mutex;
    std::unique_ptr<SoundDecoder> decoder;
    int mixRate_;
    std::unique_ptr<SoundClock> clock;
    bool offline = false;
    bool started = false;
    bool running = false;
    int volume_ = 255;
    // Position of the next frame mixed; it counts on past a stream's end and
    // across a module's loops, so the clock never stops with the tune.
    std::int64_t nextFrame = 0;
    // Declared last: it goes first, before what its thread touches.
    std::unique_ptr<SoundOutput> output;
};

} // namespace platform
