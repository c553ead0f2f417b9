#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

using SoundTime = std::chrono::steady_clock::time_point;
using SoundNow = std::function<SoundTime()>;

SoundTime steadyNow();

// A tune's position in milliseconds. Everything runs on the main thread except
// chunkStarted, which the audio thread calls.
class SoundClock {
public:
    virtual ~SoundClock() = default;

    // Play and seek: the position jumps, whether running or not.
    virtual void jumpTo(double milliseconds) = 0;
    virtual void setRunning(bool running) = 0;
    virtual double position() = 0;
    // The output has begun sounding the frames from `milliseconds` on.
    virtual void chunkStarted(double milliseconds) { (void)milliseconds; }
};

// Capture mode: the position is whatever the caller last set.
class OfflineClock final : public SoundClock {
public:
    explicit OfflineClock(double milliseconds = 0.0) : current(milliseconds) {}

    void jumpTo(double milliseconds) override { current = milliseconds; }
    void setRunning(bool) override {}
    double position() override { return current; }

private:
    double current;
};

// No output: the position follows the wall clock while running.
class SilentClock : public SoundClock {
public:
    explicit SilentClock(SoundNow now = steadyNow) : now(std::move(now)) {}

    void jumpTo(double milliseconds) override;
    void setRunning(bool running) override;
    double position() override;

protected:
    // Adjusts the wall clock's prediction of the position at `when`.
    virtual double steer(double predicted, double elapsed, SoundTime when) {
        (void)elapsed;
        (void)when;
        return predicted;
    }

    SoundNow now;

private:
    double reported = 0.0;
    SoundTime stamp{};
    bool running = false;
};

// An output device: the wall clock, steered toward what the device has sounded.
// Steering is gradual and never makes the position fall back, so that frames
// drawn at 60 Hz see a new, larger value each time.
class DeviceClock final : public SilentClock {
public:
    using SilentClock::SilentClock;

    void jumpTo(double milliseconds) override;
    void setRunning(bool running) override;
    void chunkStarted(double milliseconds) override;

private:
    double steer(double predicted, double elapsed, SoundTime when) override;
    std::optional<double> heardAt(SoundTime when);
    void forgetChunks();

    std::mutex mutex;
    bool hasChunk = false;
    double chunkPosition = 0.0;
    SoundTime chunkTime{};
};

} // namespace platform
