/*
 * Fake clock for tests: time moves only through advance(), and every function from source() reads
 * the same current time. It starts at the zero SoundTime.
 */
#pragma once

#include <chrono>

#include "platform/SoundClock.h"

namespace music_test {

// A time source that moves only when told to.
class FakeTime {
public:
    platform::SoundNow source() {
        // The returned function holds `this`, so the FakeTime must outlive every function made
        // from it.
        return [this] { return current; };
    }

    void advance(double milliseconds) {
        current += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(milliseconds));
    }

    double elapsedMs() const {
        return std::chrono::duration<double, std::milli>(current - platform::SoundTime{}).count();
    }

private:
    platform::SoundTime current{};
};

} // namespace music_test
