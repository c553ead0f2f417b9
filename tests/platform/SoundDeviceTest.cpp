/*
 * Plays a real Ogg tone through SDL's dummy audio driver and checks the tune from the main thread
 * while the device mixes. The output hook wraps the device's fill so that it also counts the
 * frames sounded and the loudest sample. The test checks that the clock never goes back and keeps
 * at least half speed. It also checks that the clock freezes on pause and honours a seek, and that
 * a music player can open its own device once the tune is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "media/MusicPlayer.h"
#include "platform/Tune.h"
#include "support/MusicTestSupport.h"

namespace {

using namespace std::chrono_literals;

// SDL reads the driver's name when its audio starts; nothing else here sets it.
class DummyAudioDriver {
public:
    // Overwrites any value already in the environment; the destructor removes it so later tests do
    // not inherit it.
    DummyAudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    ~DummyAudioDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(SoundDeviceTest, PlaysThroughSdlsDummyDriverOnTheDeviceClock) {
    DummyAudioDriver driver;
    const auto bytes = music_test::readTuneFile("tone.ogg");
    std::atomic<std::size_t> framesSounded{0};
    std::atomic<int> loudest{0};
    platform::TuneSetup setup;
    setup.openOutput = [&](int rate, platform::SoundOutput::Fill fill, std::string& error) {
        // Both tallies are atomic because this callback runs on the audio device's thread.
        return platform::openSoundDevice(rate, [&, fill](std::int16_t* out, std::size_t frames) {
            fill(out, frames);
            framesSounded += frames;
            // A chunk of frames holds frames*2 interleaved samples.
            loudest = std::max(loudest.load(), music_test::peak({out, frames * 2}));
        }, error);
    };
    std::string error;
    auto tune = platform::Tune::open(bytes, platform::TuneKind::Stream, setup, error);
    ASSERT_NE(tune, nullptr) << error;
    ASSERT_TRUE(tune->hasOutput());

    // The main thread keeps calling in while the device mixes.
    tune->play();
    std::uint32_t previous = 0;
    const auto playing = std::chrono::steady_clock::now();
    for (int step = 0; step < 60; ++step) {
        std::this_thread::sleep_for(5ms);
        // Alternating 200 and 255 changes the volume while the mixer is running.
        tune->setVolume(step % 2 == 0 ? 200 : 255);
        const std::uint32_t now = tune->time();
        EXPECT_GE(now, previous);
        previous = now;
    }
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - playing).count();
    // The clock runs at half speed at worst while it settles.
    EXPECT_GE(previous, static_cast<std::uint32_t>(elapsedMs / 2));
    EXPECT_GT(framesSounded.load(), 0u);
    EXPECT_GT(loudest.load(), 1000);

    tune->pause();
    const std::uint32_t paused = tune->time();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tune->time(), paused);

    tune->resume();
    tune->seek(1000);
    EXPECT_GE(tune->time(), 1000u);
    // Closes the tune, and its device with it, before the player opens one.
    tune.reset();

    MusicPlayer player;
    ASSERT_TRUE(player.open(bytes.data(), true, bytes.size()));
    EXPECT_TRUE(player.hasAudioDevice());
}

} // namespace
