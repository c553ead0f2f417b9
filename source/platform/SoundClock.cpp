#include "platform/SoundClock.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// How quickly the clock closes the gap to the device: about this many ms.
constexpr double smoothingMs = 250.0;
// A device this far ahead is trusted at once (the gap is no jitter).
constexpr double catchUpMs = 250.0;
// Gaps smaller than this are callback jitter, corrected gently.
constexpr double jitterMs = 50.0;
constexpr double gentlePace = 0.05;
// A device that has not called back for this long no longer steers.
constexpr double staleMs = 250.0;

double millisecondsBetween(SoundTime from, SoundTime to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

SoundTime steadyNow() {
    return std::chrono::steady_clock::now();
}

void SilentClock::jumpTo(double milliseconds) {
    reported = milliseconds;
    stamp = now();
}

void SilentClock::setRunning(bool shouldRun) {
    if (shouldRun == running) {
        return;
    }
    reported = position();
    running = shouldRun;
    stamp = now();
}

double SilentClock::position() {
    if (!running) {
        return reported;
    }
    const SoundTime when = now();
    const double elapsed = std::max(0.0, millisecondsBetween(stamp, when));
    reported = steer(reported + elapsed, elapsed, when);
    stamp = when;
    return reported;
}

void DeviceClock::jumpTo(double milliseconds) {
    forgetChunks();
    SilentClock::jumpTo(milliseconds);
}

void DeviceClock::setRunning(bool running) {
    SilentClock::setRunning(running);
    forgetChunks();
}

void DeviceClock::chunkStarted(double milliseconds) {
    const SoundTime when = now();
    std::lock_guard lock(mutex);
    hasChunk = true;
    chunkPosition = milliseconds;
    chunkTime = when;
}

double DeviceClock::steer(double predicted, double elapsed, SoundTime when) {
    const std::optional<double> heard = heardAt(when);
    if (!heard) {
        return predicted;
    }
    const double gap = *heard - predicted;
    if (gap > catchUpMs) {
        return *heard;
    }
    // Callback jitter only nudges the pace, keeping steps within a millisecond of
    // the wall clock's; a real gap may halve or raise it by half, never stop it.
    const double limit = std::abs(gap) < jitterMs ? elapsed * gentlePace : elapsed / 2.0;
    const double correction = gap * std::min(1.0, elapsed / smoothingMs);
    return predicted + std::clamp(correction, -limit, limit);
}

std::optional<double> DeviceClock::heardAt(SoundTime when) {
    std::lock_guard lock(mutex);
    if (!hasChunk || millisecondsBetween(chunkTime, when) > staleMs) {
        return std::nullopt;
    }
    return chunkPosition + millisecondsBetween(chunkTime, when);
}

void DeviceClock::forgetChunks() {
    std::lock_guard lock(mutex);
    hasChunk = false;
}

} // namespace platform
