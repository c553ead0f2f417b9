/*
 * Drives the sound clocks with a fake time source. One scripted sequence of advances, runs, stops
 * and jumps is replayed against each live clock, and the position is checked after every step. A
 * simulation feeds a device clock with callbacks from several imagined audio devices while a 60 Hz
 * loop reads it, counting stalls, reversals and uneven steps. A fixture starts a device clock at
 * 100 ms, in agreement with its device, and checks how it reacts to silence, to a device far ahead
 * or behind, and to jumps and pauses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeTime.h"
#include "platform/SoundClock.h"

namespace {

using music_test::FakeTime;
using platform::SoundClock;

// ---- What every live clock does, whether a device steers it or not ----

struct Step {
    // advance moves fake time by value, run and stop call setRunning, and jump calls
    // jumpTo(value).
    enum Kind { advance, run, stop, jump } kind;
    double value;
    // The position the clock must report after the step, within 1e-6.
    double expected;
};

const std::vector<Step> liveClockScript = {
    {Step::advance, 100, 0},   // stands at 0 until it runs
    {Step::run, 0, 0},
    {Step::advance, 100, 100},
    {Step::stop, 0, 100},      // pause
    {Step::advance, 50, 100},  // ...freezes
    {Step::run, 0, 100},       // resume
    {Step::advance, 30, 130},  // ...continues
    {Step::run, 0, 130},       // a second resume changes nothing
    {Step::advance, 20, 150},
    {Step::jump, 5000, 5000},  // seek while running
    {Step::advance, 10, 5010},
    {Step::stop, 0, 5010},
    {Step::jump, 0, 0},        // restart while paused stays paused
    {Step::advance, 40, 0},
    {Step::run, 0, 0},
    {Step::advance, 25, 25},
};

struct LiveClock {
    const char* label;
    // Builds the clock under test from the fake time source.
    std::function<std::unique_ptr<SoundClock>(platform::SoundNow)> make;
};

void PrintTo(const LiveClock& clock, std::ostream* out) {
    *out << clock.label;
}

class LiveClockTest : public testing::TestWithParam<LiveClock> {};

TEST_P(LiveClockTest, RunsPausesResumesAndJumps) {
    FakeTime time;
    auto clock = GetParam().make(time.source());
    for (std::size_t i = 0; i < liveClockScript.size(); ++i) {
        const Step& step = liveClockScript[i];
        switch (step.kind) {
        case Step::advance:
            time.advance(step.value);
            break;
        case Step::run:
            clock->setRunning(true);
            break;
        case Step::stop:
            clock->setRunning(false);
            break;
        case Step::jump:
            clock->jumpTo(step.value);
            break;
        }
        // The step index tells which line of the script failed.
        EXPECT_NEAR(clock->position(), step.expected, 1e-6) << "after step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, LiveClockTest,
    testing::Values(LiveClock{"silent", [](platform::SoundNow now) -> std::unique_ptr<SoundClock> {
                                  return std::make_unique<platform::SilentClock>(now);
                              }},
                    LiveClock{"device_without_callbacks", [](platform::SoundNow now) -> std::unique_ptr<SoundClock> {
                                  return std::make_unique<platform::DeviceClock>(now);
                              }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The device clock, fed by a simulated audio device ----

struct Device {
    const char* label;
    double callbackMs;  // wall time between callbacks
    double speed;       // audio consumed per wall millisecond
    double jitterMs;    // callbacks come up to this much early or late
};

void PrintTo(const Device& device, std::ostream* out) {
    *out << device.label;
}

// Tallies from one simulate run: consecutive equal readings, readings smaller than the one before,
// the largest mismatch between a reading step and its wall step, and the final distance from where
// the device really is.
struct ClockRun {
    int repeats = 0;
    int backwards = 0;
    double worstDeviationMs = 0.0;
    double finalGapMs = 0.0;
};

// Plays `seconds` of simulated device callbacks while a 60 Hz loop reads the clock.
ClockRun simulate(const Device& device, double seconds) {
    FakeTime time;
    platform::DeviceClock clock(time.source());
    clock.jumpTo(0.0);
    clock.setRunning(true);

    const double frameMs = 1000.0 / 60.0;
    // The audio carried by one callback. For the dummy driver, 23 ms of wall time carries
    // 1024*1000/44100 ms of audio, about 23.2 ms.
    const double chunkAudioMs = device.callbackMs * device.speed;
    unsigned jitterState = 1;
    auto jitter = [&] {
        // A fixed linear congruential sequence seeded at 1, so every run gets the same jitter.
        jitterState = jitterState * 214013u + 2531011u;
        // Bits 16 and up, taken modulo 2001, give 0 to 2000; divided by 1000 and less 1, that is
        // -1.0 to 1.0, scaled to at most jitterMs either way.
        return ((jitterState >> 16) % 2001 / 1000.0 - 1.0) * device.jitterMs;
    };

    ClockRun run;
    int chunk = 0;
    // The first callback comes half a period in, and chunk k is due at (k + 0.5) periods plus
    // jitter.
    double nextCallback = device.callbackMs / 2;
    double lastHeard = 0.0;
    double lastCallback = 0.0;
    std::uint32_t previous = 0;
    double previousWall = 0.0;
    for (int frame = 1; frame * frameMs <= seconds * 1000.0; ++frame) {
        const double wall = frame * frameMs;
        // Every callback due before this frame is delivered first, each at its own fake time, so
        // the clock hears them in order.
        while (nextCallback <= wall) {
            time.advance(nextCallback - time.elapsedMs());
            // The device starts chunk k at k chunks of audio; for example, chunk 10 of the exact
            // device starts at about 232.2 ms.
            lastHeard = chunk * chunkAudioMs;
            lastCallback = nextCallback;
            clock.chunkStarted(lastHeard);
            ++chunk;
            nextCallback = (chunk + 0.5) * device.callbackMs + jitter();
        }
        time.advance(wall - time.elapsedMs());
        // Floored to whole milliseconds, as a frame loop would read it. At 16.67 ms per frame, an
        // equal reading means the clock stalled.
        const auto reported = static_cast<std::uint32_t>(std::floor(clock.position()));
        if (frame > 1) {
            run.repeats += reported == previous ? 1 : 0;
            run.backwards += reported < previous ? 1 : 0;
            // How far the reported step differs from the wall step; flooring alone can add up to 1
            // ms of this.
            const double deviation = std::abs(static_cast<double>(reported) - previous - (wall - previousWall));
            run.worstDeviationMs = std::max(run.worstDeviationMs, deviation);
        }
        previous = reported;
        previousWall = wall;
        // Where the device really is now: the start of its last chunk plus the audio it has played
        // since then.
        run.finalGapMs = clock.position() - (lastHeard + (wall - lastCallback) * device.speed);
    }
    return run;
}

// The jittery device calls back every 16 ms, up to 4 ms early or late.
const Device devices[] = {
    {"exact", 1024 * 1000.0 / 44100, 1.0, 0.0},
    // SDL's dummy driver sleeps a whole number of ms per 1024-frame buffer.
    {"dummy_driver", 23.0, 1024 * 1000.0 / 44100 / 23.0, 0.0},
    {"slow", 16.0, 0.99, 0.0},
    {"jittery", 512 * 1000.0 / 32000, 1.0, 4.0},
};

class DeviceClockTest : public testing::TestWithParam<Device> {};

TEST_P(DeviceClockTest, FramesAt60HzSeeASmoothClockThatFollowsTheDevice) {
    const ClockRun run = simulate(GetParam(), 10.0);
    EXPECT_EQ(run.repeats, 0);
    EXPECT_EQ(run.backwards, 0);
    // Allows 1 ms for flooring plus a little for steering.
    EXPECT_LE(run.worstDeviationMs, 2.0);
    EXPECT_LE(std::abs(run.finalGapMs), 15.0);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceClockTest, testing::ValuesIn(devices),
                         [](const auto& info) { return std::string(info.param.label); });

class DeviceClockFixture : public testing::Test {
protected:
    // Jumps to 0 and runs, then reports a chunk at 100 after 100 ms, so clock and device agree.
    void SetUp() override {
        clock.jumpTo(0.0);
        clock.setRunning(true);
        time.advance(100);
        clock.chunkStarted(100);
    }

    FakeTime time;
    platform::DeviceClock clock{time.source()};
};

TEST_F(DeviceClockFixture, RunsOnTheWallClockWhenTheDeviceFallsSilent) {
    time.advance(2000);
    // No chunk arrives for 2000 ms, yet the clock keeps counting from 100.
    EXPECT_NEAR(clock.position(), 2100, 1e-6);
}

TEST_F(DeviceClockFixture, CatchesUpAtOnceWithADeviceFarAhead) {
    time.advance(10);
    // At 110 ms the device reports 900; 10 ms later the clock reads 910 at once, with no gradual
    // approach.
    clock.chunkStarted(900);
    time.advance(10);
    EXPECT_NEAR(clock.position(), 910, 1e-6);
}

TEST_F(DeviceClockFixture, SlowsDownButNeverStopsToLetADeviceBehindCatchUp) {
    // From here on the device sounds what it should have 100 ms ago.
    double heard = 0.0;
    double previous = clock.position();
    // Over 120 frames of 16 ms, each frame must add 8 to 16 ms, that is half to full speed.
    // Closing at most 8 ms a frame, the 100 ms lead is gone in about 13 frames.
    for (int frame = 0; frame < 120; ++frame) {
        clock.chunkStarted(heard);
        time.advance(16);
        heard += 16;
        const double now = clock.position();
        EXPECT_GE(now - previous, 8.0) << "frame " << frame;
        EXPECT_LE(now - previous, 16.0) << "frame " << frame;
        previous = now;
    }
    EXPECT_NEAR(previous, heard, 2.0);
}

TEST_F(DeviceClockFixture, AJumpOrAPauseForgetsWhatTheDeviceSaidBefore) {
    clock.jumpTo(5000);
    time.advance(16);
    // The chunk at 100 from SetUp no longer pulls the clock, which runs on from 5000.
    EXPECT_NEAR(clock.position(), 5016, 1e-6);

    clock.chunkStarted(5016);
    clock.setRunning(false);
    time.advance(100);
    clock.setRunning(true);
    time.advance(16);
    // The frozen 100 ms is skipped and the report of 5016 made before the pause is not used, so
    // the clock reads 5016 + 16.
    EXPECT_NEAR(clock.position(), 5032, 1e-6);
}

} // namespace
